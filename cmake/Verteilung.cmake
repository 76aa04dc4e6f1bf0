# Installing the program and packing it as a ZIP for Windows users:
#
#   cmake --install <build> --prefix <folder>   # the program and all it needs
#   cpack --preset windows-msvc                 # the same as a ZIP (MSVC)
#   tools/windows_pakete.sh                     # ZIP and installer (mingw)
#
# Applies once the program target tarvok-selbsttest exists (the Qt window);
# the core alone installs nothing. Included at the end of the top-level
# CMakeLists.txt, after every target is defined.

if(NOT TARGET tarvok-selbsttest)
  return()
endif()

# The folder of an imported target's file, in whichever configuration the
# package recorded it.
function(tarvok_importierter_ordner ziel ergebnis)
  foreach(eigenschaft IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION)
    get_target_property(ort ${ziel} ${eigenschaft})
    if(ort)
      get_filename_component(ordner "${ort}" DIRECTORY)
      set(${ergebnis} "${ordner}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${ergebnis} "" PARENT_SCOPE)
endfunction()

if(NOT WIN32)
  install(TARGETS tarvok-selbsttest RUNTIME DESTINATION bin)
  # The desktop entry and its icon, where menus and Wayland compositors find
  # them; the program names the entry as its desktop file name.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvok-selbsttest.desktop DESTINATION share/applications)
  install(FILES ${TARVOK_SYMBOL_SVG} DESTINATION share/icons/hicolor/scalable/apps)
elseif(MINGW)
  # The mingw cross build (tools/windows_kreuzbau.sh, packed by
  # tools/windows_pakete.sh). It has no windeployqt, and
  # RUNTIME_DEPENDENCY_SET looks the DLLs up by the lower-cased names
  # Windows reports, which a Linux disk does not find; so they are named
  # here: Qt's three, the plugins no import table names (the platform
  # integration and the Windows styles), and the compiler's runtime, found
  # where the compiler itself looks for it. Qt's zlib, PCRE2, HarfBuzz,
  # libpng and FreeType are built into its DLLs, our PCRE2 into the program.
  install(TARGETS tarvok-selbsttest RUNTIME DESTINATION .)
  foreach(modul Core Gui Widgets)
    install(FILES $<TARGET_FILE:Qt6::${modul}> DESTINATION .)
  endforeach()
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE ort OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${ort}" OR NOT EXISTS "${ort}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    install(FILES "${ort}" DESTINATION .)
  endforeach()
else()
  # Everything in one folder, as a Windows program is unpacked and started.
  install(TARGETS tarvok-selbsttest RUNTIME_DEPENDENCY_SET tarvok_laufzeit RUNTIME DESTINATION .)

  # Libraries the program loads and the system does not have: PCRE2 and
  # those of Qt's own (zlib, harfbuzz, ...), from where the Qt DLLs are
  # (vcpkg's bin folder). System DLLs stay out.
  tarvok_importierter_ordner(Qt6::Core tarvok_qt_bin)
  install(RUNTIME_DEPENDENCY_SET tarvok_laufzeit
    DESTINATION .
    DIRECTORIES "${tarvok_qt_bin}"
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[/\\\\][Ss][Yy][Ss][Tt][Ee][Mm]32[/\\\\]")

  # The Visual C++ runtime beside the program, so it starts on a PC without
  # the redistributable installed.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  include(InstallRequiredSystemLibraries)

  # windeployqt adds the Qt plugins (platform integration, the Windows
  # styles) that no import table names. It sits beside qmake in every Qt
  # installation, vcpkg's included (tools/Qt6/bin).
  set(tarvok_qt_werkzeuge "")
  if(TARGET Qt6::qmake)
    tarvok_importierter_ordner(Qt6::qmake tarvok_qt_werkzeuge)
  endif()
  find_program(TARVOK_WINDEPLOYQT windeployqt REQUIRED
    HINTS "${tarvok_qt_werkzeuge}" "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin")
  # It tells debug from release by the program's own imports.
  install(CODE "
    set(ziel \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    execute_process(
      COMMAND \"${TARVOK_WINDEPLOYQT}\" --no-translations --no-compiler-runtime
              --no-system-d3d-compiler --no-opengl-sw --dir \"\${ziel}\"
              \"\${ziel}/$<TARGET_FILE_NAME:tarvok-selbsttest>\"
      RESULT_VARIABLE ergebnis)
    if(NOT ergebnis EQUAL 0)
      message(FATAL_ERROR \"windeployqt failed: \${ergebnis}\")
    endif()
  ")
endif()

set(CPACK_PACKAGE_NAME "TARVOK-Selbsttest")
set(CPACK_PACKAGE_VENDOR "TARVOK")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME "TARVOK-Selbsttest-${PROJECT_VERSION}-win64")
else()
  set(CPACK_PACKAGE_FILE_NAME "TARVOK-Selbsttest-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")
endif()
set(CPACK_GENERATOR ZIP)
# Unpacks into one folder of its own instead of scattering DLLs.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
