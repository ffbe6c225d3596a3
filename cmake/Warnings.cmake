# Every target of ours builds with the same strict warnings, as errors.
add_library(zelvo_warnings INTERFACE)
target_compile_options(zelvo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough -Werror)
