# The code that tests and tools run around the code under test (test cases, test helpers,
# measurement sources) is compiled once into object libraries, which every program that needs
# them links. A program links the objects of each such library it needs itself: an object
# library linked by another one gives that one its headers and settings only.
#
# TORVO_PREBUILT_TEST_OBJECTS: the root of a plain build of the same sources with the same JUCE
# library (TORVO_PREBUILT_JUCE) and the same SIMD setting: this build links the objects of that
# build's libraries as they are (the list it wrote, torvo_test_objects.cmake), so a sanitizer
# build compiles only the code under test, instrumented.
set(TORVO_PREBUILT_TEST_OBJECTS "" CACHE PATH "Build folder whose compiled test and measurement sources this build links")

if(TORVO_PREBUILT_TEST_OBJECTS)
    if(NOT TORVO_PREBUILT_JUCE)
        message(FATAL_ERROR "TORVO_PREBUILT_TEST_OBJECTS needs TORVO_PREBUILT_JUCE of the same build")
    endif()
    set(list_file ${TORVO_PREBUILT_TEST_OBJECTS}/torvo_test_objects.cmake)
    if(NOT EXISTS ${list_file})
        message(FATAL_ERROR "${TORVO_PREBUILT_TEST_OBJECTS} has no ${list_file}: build it first")
    endif()
    include(${list_file})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    if(NOT TORVO_PREBUILT_TEST_OBJECTS_SIMD STREQUAL TORVO_SIMD_SETTING)
        message(FATAL_ERROR "The objects of ${TORVO_PREBUILT_TEST_OBJECTS} were built with TORVO_SIMD=${TORVO_PREBUILT_TEST_OBJECTS_SIMD}")
    endif()
endif()

# The test programs' own sources keep AddressSanitizer but leave out UndefinedBehaviorSanitizer:
# its checks on GoogleTest's macros cost a fifth of a sanitizer build, and the code under test
# keeps every check.
set(TORVO_TEST_COMPILE_OPTIONS)
if(TORVO_SANITIZE MATCHES "undefined")
    set(TORVO_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()

# torvo_add_test_objects(<name> source... [LINK target...] [INCLUDES folder...] [DEFINITIONS definition...])
# The object library <name>: compiled with the headers and settings of the LINK targets and the
# INCLUDES folders, which its users see too; with TORVO_PREBUILT_TEST_OBJECTS the other build's
# objects of the same name, with the same usage.
function(torvo_add_test_objects name)
    cmake_parse_arguments(ARG "" "" "LINK;INCLUDES;DEFINITIONS" ${ARGN})
    list(TRANSFORM ARG_INCLUDES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")

    if(TORVO_PREBUILT_TEST_OBJECTS)
        if(NOT DEFINED TORVO_PREBUILT_OBJECTS_${name})
            message(FATAL_ERROR "${TORVO_PREBUILT_TEST_OBJECTS} has no objects of ${name}")
        endif()
        add_library(${name} OBJECT IMPORTED GLOBAL)
        set_target_properties(${name} PROPERTIES IMPORTED_OBJECTS "${TORVO_PREBUILT_OBJECTS_${name}}")
        set(usage INTERFACE)
    else()
        add_library(${name} OBJECT ${ARG_UNPARSED_ARGUMENTS})
        target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
        target_compile_options(${name} PRIVATE ${TORVO_TEST_COMPILE_OPTIONS})
        set_property(GLOBAL APPEND PROPERTY TORVO_TEST_OBJECT_LIBRARIES ${name})
        set(usage PUBLIC)
    endif()

    target_include_directories(${name} ${usage} ${ARG_INCLUDES})
    target_link_libraries(${name} ${usage} ${ARG_LINK})
endfunction()

# Writes the list of every such library's objects (called once, after every folder is added).
function(torvo_write_test_object_list)
    if(TORVO_PREBUILT_TEST_OBJECTS)
        return()
    endif()
    get_property(names GLOBAL PROPERTY TORVO_TEST_OBJECT_LIBRARIES)
    set(content "set(TORVO_PREBUILT_TEST_OBJECTS_SIMD ${TORVO_SIMD_SETTING})\n")
    foreach(name IN LISTS names)
        string(APPEND content "set(TORVO_PREBUILT_OBJECTS_${name} \"$<TARGET_OBJECTS:${name}>\")\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/torvo_test_objects.cmake CONTENT "${content}")
endfunction()
