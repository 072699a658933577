# Expat, built from a source tree as a static UTF-16 (wchar_t) library.
if(NOT HALVERN_EXPAT_SOURCE)
  # Where scripts/setup keeps it.
  set(_cache "$ENV{HOME}/.cache/halvern/expat-dir")
  if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_cache "$ENV{XDG_CACHE_HOME}/halvern/expat-dir")
  endif()
  if(DEFINED ENV{HALVERN_CACHE})
    set(_cache "$ENV{HALVERN_CACHE}/expat-dir")
  endif()
  if(EXISTS "${_cache}")
    file(READ "${_cache}" _dir)
    string(STRIP "${_dir}" _dir)
    set(HALVERN_EXPAT_SOURCE "${_dir}" CACHE PATH "Expat source tree")
  endif()
endif()
if(NOT EXISTS "${HALVERN_EXPAT_SOURCE}/lib/xmlparse.c")
  message(FATAL_ERROR "Expat source not found; run scripts/setup or pass -DHALVERN_EXPAT_SOURCE=<dir>")
endif()

add_library(expat STATIC
  ${HALVERN_EXPAT_SOURCE}/lib/xmlparse.c
  ${HALVERN_EXPAT_SOURCE}/lib/xmlrole.c
  ${HALVERN_EXPAT_SOURCE}/lib/xmltok.c)
file(WRITE ${CMAKE_BINARY_DIR}/expat-config/expat_config.h
  "#define BYTEORDER 1234\n#define HAVE_MEMMOVE 1\n#define XML_DTD 1\n#define XML_NS 1\n#define XML_CONTEXT_BYTES 1024\n")
target_include_directories(expat SYSTEM PUBLIC ${HALVERN_EXPAT_SOURCE}/lib)
target_include_directories(expat PRIVATE ${CMAKE_BINARY_DIR}/expat-config)
target_compile_definitions(expat PUBLIC XML_UNICODE XML_UNICODE_WCHAR_T XML_STATIC)
set_target_properties(expat PROPERTIES C_STANDARD 99)
target_compile_options(expat PRIVATE -w)
