# JUCE's modules compiled once into one static library that every target links.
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

# TORVO_PREBUILT_JUCE: the root of another build whose JUCE library (compiled plain, as sanitizer
# builds that leave JUCE out of the instrumentation compile it too) this build links as it is,
# with the headers and settings that build wrote beside it.
set(TORVO_PREBUILT_JUCE "" CACHE PATH "Build folder whose libtorvo_juce.a this build links instead of compiling JUCE")

if(TORVO_PREBUILT_JUCE)
    include(${TORVO_PREBUILT_JUCE}/torvo_juce_usage.cmake)
    add_library(torvo_juce STATIC IMPORTED GLOBAL)
    list(TRANSFORM TORVO_JUCE_MODULES PREPEND "$<LINK_ONLY:" OUTPUT_VARIABLE module_links)
    list(TRANSFORM module_links APPEND ">")
    set_target_properties(torvo_juce PROPERTIES
        IMPORTED_LOCATION ${TORVO_PREBUILT_JUCE}/libtorvo_juce.a
        INTERFACE_INCLUDE_DIRECTORIES "${TORVO_JUCE_USAGE_INCLUDES}"
        INTERFACE_COMPILE_DEFINITIONS "${TORVO_JUCE_USAGE_DEFINITIONS}"
        INTERFACE_LINK_LIBRARIES "${module_links};juce::juce_recommended_config_flags;PkgConfig::TORVO_SYSTEM_LIBS")
    return()
endif()

add_library(torvo_juce STATIC)
target_link_libraries(torvo_juce
    PRIVATE
        ${TORVO_JUCE_MODULES}
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::TORVO_SYSTEM_LIBS)

target_compile_definitions(torvo_juce PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # JACK in the standalone shells (libjack is loaded at run time).
    JUCE_JACK=1)

# VST3 and LV2 hosting for the tests and the peer benchmark that load the built plug-ins, only in
# builds that make them.
# The plug-in wrappers see the same flag and then take the VST3 SDK's headers only.
if(TORVO_BUILD_APPS AND (TORVO_BUILD_TESTS OR TORVO_BUILD_BENCH))
    target_compile_definitions(torvo_juce PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
endif()

# Consumers see the module headers and the same configuration the library was built with.
target_include_directories(torvo_juce INTERFACE
    $<TARGET_PROPERTY:torvo_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(torvo_juce INTERFACE
    $<TARGET_PROPERTY:torvo_juce,COMPILE_DEFINITIONS>)
set_target_properties(torvo_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(TORVO_SANITIZE AND NOT TORVO_SANITIZE_JUCE)
    target_compile_options(torvo_juce PRIVATE -fno-sanitize=all)
endif()

# What a build linking this library as it is needs to know (TORVO_PREBUILT_JUCE).
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/torvo_juce_usage.cmake CONTENT
"set(TORVO_JUCE_USAGE_INCLUDES \"$<TARGET_PROPERTY:torvo_juce,INCLUDE_DIRECTORIES>\")
set(TORVO_JUCE_USAGE_DEFINITIONS \"$<TARGET_PROPERTY:torvo_juce,COMPILE_DEFINITIONS>\")
")

# JUCE's headers and settings without the library, for objects that several programs take.
add_library(torvo_juce_headers INTERFACE)
target_include_directories(torvo_juce_headers INTERFACE $<TARGET_PROPERTY:torvo_juce,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(torvo_juce_headers INTERFACE $<TARGET_PROPERTY:torvo_juce,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(torvo_juce_headers INTERFACE juce::juce_recommended_config_flags)
