# The test LAN of the network tests. netz_namensraum.cpp moves a test into
# a network namespace of its own and has the LAN built there by the
# scripts' helper, which also holds its two addresses; they are read from
# there, so that the C++ tests and the scripts know the LAN from one place.
set(TARVOK_SKRIPT_GRUNDLAGEN ${PROJECT_SOURCE_DIR}/tests/hilfen/skript_grundlagen.sh)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARVOK_SKRIPT_GRUNDLAGEN})
foreach(rolle PC BAUSATZ)
  file(STRINGS ${TARVOK_SKRIPT_GRUNDLAGEN} zeile REGEX "^TESTLAN_${rolle}=")
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+" TARVOK_TESTLAN_${rolle} "${zeile}")
  if(NOT TARVOK_TESTLAN_${rolle})
    message(FATAL_ERROR "${TARVOK_SKRIPT_GRUNDLAGEN} has no line TESTLAN_${rolle}=<IPv4 address>")
  endif()
endforeach()

# tarvok_testnetz(TARGET): TARGET gets netz_namensraum_betreten() and the
# LAN's addresses (testnetz::PC_IP, testnetz::KIT_IP), and passes both on
# to what links it.
function(tarvok_testnetz ziel)
  target_sources(${ziel} PRIVATE ${PROJECT_SOURCE_DIR}/tests/hilfen/netz_namensraum.cpp)
  target_include_directories(${ziel} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${ziel}
    PUBLIC TARVOK_TESTLAN_PC="${TARVOK_TESTLAN_PC}" TARVOK_TESTLAN_BAUSATZ="${TARVOK_TESTLAN_BAUSATZ}"
    PRIVATE TARVOK_SKRIPT_GRUNDLAGEN="${TARVOK_SKRIPT_GRUNDLAGEN}")
endfunction()
