# Our code is built once as object libraries; a deliverable, test or tool takes one edition
# with the shared engine and editor objects, then JUCE's static library.
function(torvo_link_edition target edition)
    set(parts torvo_edition_${edition} torvo_editor torvo_engine torvo_ffmeters torvo_dspfilters)
    if(TARGET torvo_resources_${edition})
        list(APPEND parts torvo_resources_${edition})
    endif()
    target_link_libraries(${target} PRIVATE ${parts} torvo_juce)
endfunction()
