# JUCE's modules, each compiled once, in two static libraries; a program links one of them:
#   torvo_juce          every module: the deliverables, the tests and the tools
#   torvo_juce_hosting  the same with JUCE's VST3 and LV2 hosting (its processors module compiled
#                       again with them, the other modules' objects as they are), for the programs
#                       that load the built plug-ins only (tests/hosting, bench/peer)
# so that no shipped plug-in or application carries a plug-in host.
# torvo_juce_headers gives JUCE's headers and settings without a library, for objects that
# programs of either library take.
pkg_check_modules(TORVO_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

set(TORVO_JUCE_MODULES
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_cryptography
    juce::juce_dsp
    juce::juce_gui_extra)

set(TORVO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # JACK in the standalone shells (libjack is loaded at run time).
    JUCE_JACK=1)
set(TORVO_JUCE_HOSTING_DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)

# What a program linking either library links besides it: the modules' own libraries.
list(TRANSFORM TORVO_JUCE_MODULES PREPEND "$<LINK_ONLY:" OUTPUT_VARIABLE TORVO_JUCE_MODULE_LINKS)
list(TRANSFORM TORVO_JUCE_MODULE_LINKS APPEND ">")
set(TORVO_JUCE_LINKS ${TORVO_JUCE_MODULE_LINKS} juce::juce_recommended_config_flags PkgConfig::TORVO_SYSTEM_LIBS)

# TORVO_PREBUILT_JUCE: the root of another build whose JUCE libraries (compiled plain, as sanitizer
# builds that leave JUCE out of the instrumentation compile them too) this build links as they are,
# with the headers and settings that build wrote beside them.
set(TORVO_PREBUILT_JUCE "" CACHE PATH
    "Build folder whose libtorvo_juce.a and libtorvo_juce_hosting.a this build links instead of compiling JUCE")

if(TORVO_PREBUILT_JUCE)
    include(${TORVO_PREBUILT_JUCE}/torvo_juce_usage.cmake)
    foreach(library torvo_juce torvo_juce_hosting)
        add_library(${library} STATIC IMPORTED GLOBAL)
        set_target_properties(${library} PROPERTIES
            IMPORTED_LOCATION ${TORVO_PREBUILT_JUCE}/lib${library}.a
            INTERFACE_INCLUDE_DIRECTORIES "${TORVO_JUCE_USAGE_INCLUDES}"
            INTERFACE_COMPILE_DEFINITIONS "${TORVO_JUCE_USAGE_DEFINITIONS}"
            INTERFACE_LINK_LIBRARIES "${TORVO_JUCE_LINKS}")
    endforeach()
    set_property(TARGET torvo_juce_hosting APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS ${TORVO_JUCE_HOSTING_DEFINITIONS})
else()
    # The modules' objects.
    add_library(torvo_juce_modules OBJECT)
    target_link_libraries(torvo_juce_modules PRIVATE ${TORVO_JUCE_MODULES}
        PUBLIC juce::juce_recommended_config_flags PkgConfig::TORVO_SYSTEM_LIBS)
    target_compile_definitions(torvo_juce_modules PUBLIC ${TORVO_JUCE_DEFINITIONS})

    add_library(torvo_juce STATIC $<TARGET_OBJECTS:torvo_juce_modules>)

    # The processors module's own sources, compiled with hosting; the other modules' objects.
    get_target_property(processor_sources juce::juce_audio_processors INTERFACE_JUCE_MODULE_SOURCES)
    add_library(torvo_juce_hosting STATIC
        ${processor_sources}
        $<FILTER:$<TARGET_OBJECTS:torvo_juce_modules>,EXCLUDE,/juce_audio_processors/>)
    target_include_directories(torvo_juce_hosting PRIVATE $<TARGET_PROPERTY:torvo_juce_modules,INCLUDE_DIRECTORIES>)
    target_compile_definitions(torvo_juce_hosting PRIVATE
        $<TARGET_PROPERTY:torvo_juce_modules,COMPILE_DEFINITIONS> ${TORVO_JUCE_HOSTING_DEFINITIONS})
    target_compile_options(torvo_juce_hosting PRIVATE $<TARGET_PROPERTY:torvo_juce_modules,COMPILE_OPTIONS>)
    set_target_properties(torvo_juce_hosting PROPERTIES EXCLUDE_FROM_ALL ON)

    if(TORVO_SANITIZE AND NOT TORVO_SANITIZE_JUCE)
        target_compile_options(torvo_juce_modules PRIVATE -fno-sanitize=all)
        target_compile_options(torvo_juce_hosting PRIVATE -fno-sanitize=all)
    endif()

    # Consumers see the module headers and the same configuration the library was built with.
    foreach(library torvo_juce torvo_juce_hosting)
        target_include_directories(${library} INTERFACE $<TARGET_PROPERTY:torvo_juce_modules,INCLUDE_DIRECTORIES>)
        target_compile_definitions(${library} INTERFACE $<TARGET_PROPERTY:torvo_juce_modules,COMPILE_DEFINITIONS>)
        target_link_libraries(${library} INTERFACE ${TORVO_JUCE_LINKS})
    endforeach()
    target_compile_definitions(torvo_juce_hosting INTERFACE ${TORVO_JUCE_HOSTING_DEFINITIONS})

    # What a build linking these libraries as they are needs to know (TORVO_PREBUILT_JUCE).
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/torvo_juce_usage.cmake CONTENT
"set(TORVO_JUCE_USAGE_INCLUDES \"$<TARGET_PROPERTY:torvo_juce_modules,INCLUDE_DIRECTORIES>\")
set(TORVO_JUCE_USAGE_DEFINITIONS \"$<TARGET_PROPERTY:torvo_juce_modules,COMPILE_DEFINITIONS>\")
")
endif()

add_library(torvo_juce_headers INTERFACE)
target_include_directories(torvo_juce_headers INTERFACE $<TARGET_PROPERTY:torvo_juce,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(torvo_juce_headers INTERFACE $<TARGET_PROPERTY:torvo_juce,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(torvo_juce_headers INTERFACE juce::juce_recommended_config_flags)
