# What the program says about itself, each fact taken from its one home:
# the version from project() and the ports from the top-level
# CMakeLists.txt go into the generated header model/programmdaten.hpp
# (TARVOK_ERZEUGT is on tarvok_kern's include path), and on Windows the
# version into the program's resources (src/ui/programm.rc.in: version
# information, icon, manifest). The icon is made at build time from its
# one source, packaging/tarvok-selbsttest.svg, by the functions below.
# Included by the top-level CMakeLists.txt.

set(TARVOK_ERZEUGT ${PROJECT_BINARY_DIR}/erzeugt)
configure_file(${PROJECT_SOURCE_DIR}/src/model/programmdaten.hpp.in
  ${TARVOK_ERZEUGT}/model/programmdaten.hpp @ONLY)

set(TARVOK_SYMBOL_SVG ${PROJECT_SOURCE_DIR}/packaging/tarvok-selbsttest.svg)
set(TARVOK_SYMBOL_ORDNER ${TARVOK_ERZEUGT}/symbol)
# The sizes Windows draws the icon from at 100 % to 200 %: 16, 24 and 32 px
# (title bar, taskbar, lists), 48 and 64 (desktop, Explorer's medium icons)
# and 256 (Explorer's large icons).
set(TARVOK_SYMBOL_GROESSEN 16 24 32 48 64 256)

# Windows' version resource takes exactly four numbers: 1.2 becomes 1.2.0.0.
# In the cache too, where tools/windows_pakete.sh takes it for the
# installer's version resource.
set(tarvok_teile ${PROJECT_VERSION_MAJOR})
foreach(teil MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${teil}}" STREQUAL "")
    list(APPEND tarvok_teile 0)
  else()
    list(APPEND tarvok_teile ${PROJECT_VERSION_${teil}})
  endif()
endforeach()
list(JOIN tarvok_teile "." tarvok_vierteilig)
set(TARVOK_VERSION_VIERTEILIG ${tarvok_vierteilig} CACHE INTERNAL "The version in the four numbers Windows takes")

if(WIN32)
  enable_language(RC)
  # The Windows route without rsvg-convert and icotool (MSVC on Windows)
  # names an icon made elsewhere, e.g. by a Linux build.
  set(TARVOK_SYMBOL_ICO "" CACHE FILEPATH
    "A ready-made program icon (.ico) to build in instead of one made from packaging/tarvok-selbsttest.svg")
  # In the cache for tools/windows_pakete.sh: the installer has the same.
  if(TARVOK_SYMBOL_ICO)
    # As the .rc names it: absolute, and with "/", since "\" would start an
    # escape in its string.
    file(TO_CMAKE_PATH "${TARVOK_SYMBOL_ICO}" tarvok_ico)
    get_filename_component(tarvok_ico "${tarvok_ico}" ABSOLUTE)
    if(NOT EXISTS "${tarvok_ico}")
      message(FATAL_ERROR "TARVOK_SYMBOL_ICO names ${tarvok_ico}, which does not exist")
    endif()
    set(TARVOK_SYMBOL_DATEI ${tarvok_ico} CACHE INTERNAL "The program's icon file")
  else()
    set(TARVOK_SYMBOL_DATEI ${TARVOK_SYMBOL_ORDNER}/tarvok-selbsttest.ico CACHE INTERNAL "The program's icon file")
  endif()
  string(REPLACE "." "," TARVOK_VERSION_KOMMAS "${TARVOK_VERSION_VIERTEILIG}")
  set(TARVOK_MANIFEST ${PROJECT_SOURCE_DIR}/src/ui/programm.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/src/ui/programm.rc.in ${TARVOK_ERZEUGT}/programm.rc @ONLY)
endif()

function(tarvok_symbol_werkzeug variable programm paket)
  find_program(${variable} ${programm})
  if(NOT ${variable})
    message(FATAL_ERROR "${programm} makes the program's icon from packaging/tarvok-selbsttest.svg and is not "
      "installed (Debian: ${paket}; tools/pakete.sh installs it). A Windows build can be given a ready icon "
      "with -DTARVOK_SYMBOL_ICO=<file.ico> instead.")
  endif()
endfunction()

# tarvok_symbol_bilder(<ergebnis>): the rules that render the SVG as one PNG
# per size at build time; the PNGs' paths in <ergebnis>. Custom commands
# belong to their folder: call it where the target that uses them is.
function(tarvok_symbol_bilder ergebnis)
  tarvok_symbol_werkzeug(TARVOK_RSVG_CONVERT rsvg-convert librsvg2-bin)
  file(MAKE_DIRECTORY ${TARVOK_SYMBOL_ORDNER})
  set(bilder "")
  foreach(groesse ${TARVOK_SYMBOL_GROESSEN})
    set(bild ${TARVOK_SYMBOL_ORDNER}/${groesse}.png)
    add_custom_command(OUTPUT ${bild}
      COMMAND ${TARVOK_RSVG_CONVERT} --width ${groesse} --height ${groesse} --output ${bild} ${TARVOK_SYMBOL_SVG}
      DEPENDS ${TARVOK_SYMBOL_SVG}
      COMMENT "Program icon, ${groesse} px"
      VERBATIM)
    list(APPEND bilder ${bild})
  endforeach()
  set(${ergebnis} ${bilder} PARENT_SCOPE)
endfunction()

# tarvok_windows_ressourcen(<ziel>): the resources of programm.rc for the
# program <ziel>, with the rule for its icon file: the images up to 64 px as
# bitmaps, which every Windows reads, the one of 256 px as PNG, which
# Explorer reads from Windows Vista on and which keeps the file small.
function(tarvok_windows_ressourcen ziel)
  if(NOT TARVOK_SYMBOL_ICO)
    tarvok_symbol_bilder(bilder)
    tarvok_symbol_werkzeug(TARVOK_ICOTOOL icotool icoutils)
    set(bitmaps ${bilder})
    list(FILTER bitmaps EXCLUDE REGEX "/256\\.png$")
    add_custom_command(OUTPUT ${TARVOK_SYMBOL_DATEI}
      COMMAND ${TARVOK_ICOTOOL} --create --output=${TARVOK_SYMBOL_DATEI} ${bitmaps}
              --raw=${TARVOK_SYMBOL_ORDNER}/256.png
      DEPENDS ${bilder}
      COMMENT "Program icon for Windows"
      VERBATIM)
  endif()
  target_sources(${ziel} PRIVATE ${TARVOK_ERZEUGT}/programm.rc)
  # The resource compiler reports no files it reads besides the .rc.
  set_source_files_properties(${TARVOK_ERZEUGT}/programm.rc PROPERTIES
    OBJECT_DEPENDS "${TARVOK_SYMBOL_DATEI};${TARVOK_MANIFEST}")
  if(MSVC)
    # The manifest is programm.rc's; the linker would embed one of its own
    # beside it.
    target_link_options(${ziel} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
