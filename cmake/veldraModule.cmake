# veldra_module(NAME SOURCES <files...> [LIBS <targets...>])
# One static library per module; every module sees the source tree root as its
# include root, so includes read "presets/presets.h".
function(veldra_module name)
    cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${M_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_LIBS})
endfunction()
