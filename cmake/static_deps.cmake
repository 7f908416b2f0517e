# Libraries linked from their archives. Every shared library costs the loader
# symbol lookups at each start, and libarchive's shared build brings a dozen
# more (XML, ICU with its 30 MB data file, ACL, LZ4...) that the formats we read
# (zip, tar, gzip, raw) never touch. libstdc++ stays shared: libfmt needs it.

# jovix_find_archive(<var> <name> <package>): the path of lib<name>.a, or a
# configure error naming the Debian package that ships it.
function(jovix_find_archive var name package)
  find_library(${var} NAMES lib${name}.a)
  if(NOT ${var})
    message(FATAL_ERROR "lib${name}.a not found; it comes with the ${package} package (tools/setup.sh installs it)")
  endif()
endfunction()

# jovix_static_import(<target> <name> <package> [<link dependencies...>])
function(jovix_static_import target name package)
  jovix_find_archive(JOVIX_LIB_${name} ${name} ${package})
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${JOVIX_LIB_${name}}"
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

# libarchive with what its used members need: nettle (zip encryption), lzma and
# bzip2 from their archives; zlib and zstd shared (zstd by its runtime name, so
# its development package is not needed).
find_package(ZLIB REQUIRED)
find_library(JOVIX_LIB_zstd_shared NAMES libzstd.so libzstd.so.1)
if(NOT JOVIX_LIB_zstd_shared)
  message(FATAL_ERROR "libzstd.so.1 not found; it comes with the libzstd1 package")
endif()
jovix_static_import(static::nettle nettle nettle-dev)
jovix_static_import(static::lzma lzma liblzma-dev Threads::Threads)
jovix_static_import(static::bz2 bz2 libbz2-dev)
jovix_static_import(static::archive archive libarchive-dev
  static::nettle static::lzma static::bz2 ZLIB::ZLIB "${JOVIX_LIB_zstd_shared}")

# Tests that build archives: the writers' shared helpers pull in the xar
# writer, which needs libxml2. The program itself only reads.
find_library(JOVIX_LIB_xml2_shared NAMES libxml2.so)
if(NOT JOVIX_LIB_xml2_shared)
  message(FATAL_ERROR "libxml2.so not found; it comes with the libxml2-dev package (tools/setup.sh installs it)")
endif()
add_library(static::archive_write INTERFACE IMPORTED)
set_target_properties(static::archive_write PROPERTIES
  INTERFACE_LINK_LIBRARIES "static::archive;${JOVIX_LIB_xml2_shared}")

jovix_static_import(static::re2 re2 libre2-dev Threads::Threads)

# tg_owt names absl:: targets that point at the shared libraries. Found here
# first, in the top directory, they are re-pointed at the archives beside them;
# tg_owt's own lookup of absl then finds them defined and keeps them.
find_package(absl CONFIG REQUIRED)
function(jovix_absl_from_archives)
  get_property(imported DIRECTORY PROPERTY IMPORTED_TARGETS)
  foreach(t ${imported})
    if(NOT t MATCHES "^absl::")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "SHARED_LIBRARY")
      continue()
    endif()
    get_target_property(configs ${t} IMPORTED_CONFIGURATIONS)
    foreach(c ${configs})
      get_target_property(so ${t} IMPORTED_LOCATION_${c})
      string(REGEX REPLACE "\\.so(\\.[0-9.]+)?$" ".a" a "${so}")
      if(NOT EXISTS "${a}")
        message(FATAL_ERROR "${t}: ${a} not found; it comes with the libabsl-dev package")
      endif()
      set_property(TARGET ${t} PROPERTY IMPORTED_LOCATION_${c} "${a}")
      set_property(TARGET ${t} PROPERTY IMPORTED_SONAME_${c})
    endforeach()
  endforeach()
endfunction()
jovix_absl_from_archives()
