# Our code is built once as object libraries; a deliverable, test or tool takes one edition
# with the shared engine and editor objects, then the engine's signal-processing library and
# JUCE's static library.
function(torvo_link_edition target edition)
    set(parts torvo_edition_${edition} torvo_editor torvo_engine torvo_models torvo_tube_model torvo_ffmeters torvo_dspfilters)
    if(TARGET torvo_resources_${edition})
        list(APPEND parts torvo_resources_${edition})
    endif()
    target_link_libraries(${target} PRIVATE ${parts} torvo_juce)
endfunction()

# torvo_add_edition_library(<edition> <PREFIX> source...): the edition's object library
# torvo_edition_<edition> with the settings of its edition.cmake (TORVO_<PREFIX>_PRODUCT_NAME,
# _VERSION, _AMP_LIST) and the definition key, on top of the shared engine and editor.
function(torvo_add_edition_library edition prefix)
    set(library torvo_edition_${edition})
    add_library(${library} OBJECT ${ARGN})
    target_include_directories(${library} PRIVATE ${TORVO_KEY_DIR})
    target_compile_definitions(${library} PRIVATE
        TORVO_PRODUCT_NAME="${TORVO_${prefix}_PRODUCT_NAME}"
        TORVO_VERSION="${TORVO_${prefix}_VERSION}"
        TORVO_AMP_LIST="${TORVO_${prefix}_AMP_LIST}")
    target_link_libraries(${library} PUBLIC torvo_engine torvo_editor)
endfunction()
