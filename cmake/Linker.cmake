# Links with lld where the machine has it: about five times faster than the
# default linker on our test programs, which a build links by the dozen.
# ZELVO_LINKER=default keeps the toolchain's own.
set(ZELVO_LINKER "lld" CACHE STRING "The linker: lld (when found) or default")
if(ZELVO_LINKER STREQUAL "lld")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" ZELVO_HAVE_LLD)
  if(ZELVO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
