# Runs at install time with JOVIX_BINARY, JOVIX_OBJCOPY and JOVIX_READELF set.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(jovix_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${rc}\n${err}")
  endif()
endfunction()

function(jovix_installed path)
  message(STATUS "Installing: ${path}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The build id names the debug file, so a debugger finds it for this binary only.
execute_process(COMMAND ${JOVIX_READELF} -n "${JOVIX_BINARY}" OUTPUT_VARIABLE notes)
if(notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  set(debug "${root}/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
else()
  set(debug "${root}/lib/debug/bin/jovix.debug")
endif()
get_filename_component(debug_dir "${debug}" DIRECTORY)
file(MAKE_DIRECTORY "${debug_dir}" "${root}/bin")
jovix_run(${JOVIX_OBJCOPY} --only-keep-debug --compress-debug-sections=zlib "${JOVIX_BINARY}" "${debug}")
jovix_installed("${debug}")

set(program "${root}/bin/jovix")
jovix_run(${JOVIX_OBJCOPY} --strip-debug --strip-unneeded "--add-gnu-debuglink=${debug}"
          "${JOVIX_BINARY}" "${program}.tmp")
file(CHMOD "${program}.tmp" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${program}.tmp" "${program}")
jovix_installed("${program}")

# Completions and the reference come from the installed program itself, so they
# always match it.
foreach(spec "bash;share/bash-completion/completions/jovix"
             "zsh;share/zsh/site-functions/_jovix"
             "fish;share/fish/vendor_completions.d/jovix.fish")
  list(GET spec 0 shell)
  list(GET spec 1 rel)
  get_filename_component(dir "${root}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  jovix_run("${program}" completion ${shell} OUTPUT_FILE "${root}/${rel}")
  jovix_installed("${root}/${rel}")
endforeach()

set(docs "${root}/share/doc/jovix")
file(REMOVE_RECURSE "${docs}")
file(MAKE_DIRECTORY "${docs}")
jovix_run("${program}" gen-docs "${docs}")
file(GLOB pages "${docs}/*.md")
foreach(p ${pages})
  jovix_installed("${p}")
endforeach()
