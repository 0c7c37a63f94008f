# vantor_embed_registry_script(<target>): compiles src/server/Vantor.rgs into
# <target> as the byte array g_abVantorRegistryScript, the one copy of the
# registry entries that the Linux registrar runs (Windows reads the resource).
function(vantor_embed_registry_script target)
  set(input ${PROJECT_SOURCE_DIR}/src/server/Vantor.rgs)
  set(script ${PROJECT_SOURCE_DIR}/src/server/EmbedText.cmake)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}/VantorRgs.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=g_abVantorRegistryScript -P ${script}
    DEPENDS ${input} ${script}
    COMMENT "Embedding Vantor.rgs"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
