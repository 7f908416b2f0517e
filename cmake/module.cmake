# jovix_module(NAME <target> [DEPS <targets...>] [LIBS <libs...>] [TEST_DEPS ...]
#              [TEST_LIBS ...] [NO_TESTS])
# One folder is one module: its .cpp files (not *_test.cpp) form a static
# library, its *_test.cpp files one GoogleTest binary registered with CTest.
# Sources in internal/ belong to the module too.
set(JOVIX_WARNINGS -Wall -Wextra)

function(jovix_apply_common target)
  target_compile_options(${target} PRIVATE ${JOVIX_WARNINGS})
  if(JOVIX_SANITIZE STREQUAL "thread")
    # Asio's standalone fences are invisible to ThreadSanitizer; its queues
    # are mutex-guarded, so they can go without losing any ordering.
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_compile_definitions(${target} PRIVATE BOOST_ASIO_DISABLE_FENCED_BLOCK)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  elseif(JOVIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

function(jovix_module)
  cmake_parse_arguments(M "NO_TESTS" "NAME" "DEPS;LIBS;TEST_DEPS;TEST_LIBS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*_test.cpp)
  if(tests)
    list(REMOVE_ITEM srcs ${tests})
  endif()
  foreach(ex ${M_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(srcs)
    add_library(${M_NAME} STATIC ${srcs})
    target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} ${M_LIBS})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS} ${M_LIBS})
  endif()
  if(srcs)
    jovix_apply_common(${M_NAME})
  endif()
  if(JOVIX_TESTS AND tests AND NOT M_NO_TESTS)
    add_executable(${M_NAME}_test ${tests})
    target_link_libraries(${M_NAME}_test PRIVATE ${M_NAME} ${M_TEST_DEPS} ${M_TEST_LIBS} GTest::gmock GTest::gtest_main)
    jovix_apply_common(${M_NAME}_test)
    # Test discovery cannot carry a list of environment variables, so the
    # tree locations are compiled in.
    target_compile_definitions(${M_NAME}_test PRIVATE
      JOVIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" JOVIX_BUILD_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${M_NAME}_test DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES LABELS unit)
  endif()
endfunction()

# Adds every folder below the source tree that holds a CMakeLists.txt, parents
# before children, skipping build trees and hidden folders.
function(jovix_discover_modules)
  file(GLOB_RECURSE lists RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*/CMakeLists.txt)
  set(dirs "")
  foreach(l ${lists})
    if(l MATCHES "^(build|\\.|node_modules)" OR l MATCHES "/(\\.|node_modules|build)")
      continue()
    endif()
    get_filename_component(d ${l} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(SORT dirs)
  foreach(d ${dirs})
    add_subdirectory(${d})
  endforeach()
endfunction()
