# PCRE2 (8-bit code units, Unicode). Debian ships only a pkg-config file; a
# PCRE2 built from source (the Windows builds) brings a CMake package.
find_package(PCRE2 CONFIG QUIET COMPONENTS 8BIT)
if(TARGET PCRE2::8BIT)
  add_library(tarvok_pcre2 INTERFACE)
  target_link_libraries(tarvok_pcre2 INTERFACE PCRE2::8BIT)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2_PC REQUIRED IMPORTED_TARGET libpcre2-8)
  add_library(tarvok_pcre2 INTERFACE)
  target_link_libraries(tarvok_pcre2 INTERFACE PkgConfig::PCRE2_PC)
endif()
