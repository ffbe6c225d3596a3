if(ZELVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz targets need clang's libFuzzer; everything they link is instrumented
# for it, and checked by ASan and UBSan while it runs.
if(ZELVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZELVO_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  # clang 14 cannot emit coroutines with all three and the "function" check
  # ("Cannot represent a difference across sections"): that one check is off.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
