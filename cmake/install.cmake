# `cmake --install <build> --prefix <dir>`: the program stripped in bin/, its
# debug information compressed under lib/debug/.build-id/ (where debuggers look
# for it), the bash, zsh and fish completions in those shells' system folders,
# and the Markdown command reference under share/doc/jovix.
install(CODE "
  set(JOVIX_BINARY \"$<TARGET_FILE:jovix>\")
  set(JOVIX_OBJCOPY \"${CMAKE_OBJCOPY}\")
  set(JOVIX_READELF \"${CMAKE_READELF}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_jovix.cmake)
