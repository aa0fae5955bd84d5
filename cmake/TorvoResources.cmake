# Embedded resources of the editions, made at build time from readable sources:
#   torvo_resgen    impulse responses, amp list, enciphered amp definitions
#   torvo_imagegen  every PNG (when the image generator is part of the tree)
#   fetch-font.sh   Work Sans Regular from its npm package
# then JUCE's binary-data generator turns one edition's files into its table.
#
# Every generated file lives under one root, one folder per set: shared/ (the files every edition
# embeds, made once), vintorq/, kelpin/. A build given TORVO_PREBUILT_RESOURCES uses another build's
# root as it is and makes none of them; given TORVO_PREBUILT_RESOURCE_TABLES it also links that
# build's compiled tables (the sanitizer builds reuse the release build's).

# Key of the enciphered amp definitions: one setting for every edition.
set(TORVO_DEFINITION_KEY "Qx7rVintorKelp26" CACHE STRING "Key of the enciphered amp definitions (16 characters)")
string(LENGTH "${TORVO_DEFINITION_KEY}" TORVO_KEY_LENGTH)
if(NOT TORVO_KEY_LENGTH EQUAL 16)
    message(FATAL_ERROR "TORVO_DEFINITION_KEY must have 16 characters")
endif()

# The key stays out of command lines and build logs: a generated header for the program and a
# key file for the resource generator, both readable by the owner only.
set(TORVO_KEY_DIR ${CMAKE_BINARY_DIR}/private)
file(MAKE_DIRECTORY ${TORVO_KEY_DIR})
file(CONFIGURE OUTPUT ${TORVO_KEY_DIR}/DefinitionKey.h
    CONTENT "#pragma once\n#define TORVO_DEFINITION_KEY \"@TORVO_DEFINITION_KEY@\"\n" @ONLY)
file(CONFIGURE OUTPUT ${TORVO_KEY_DIR}/definition.key CONTENT "@TORVO_DEFINITION_KEY@" @ONLY)
file(CHMOD ${TORVO_KEY_DIR}/DefinitionKey.h ${TORVO_KEY_DIR}/definition.key PERMISSIONS OWNER_READ OWNER_WRITE)

set(TORVO_PREBUILT_RESOURCES "" CACHE PATH
    "Resource root another build already made, with one folder per set (shared, vintorq, kelpin)")
set(TORVO_PREBUILT_RESOURCE_TABLES "" CACHE PATH
    "Build folder whose compiled resource tables (editions/<edition>/libtorvo_resources_<edition>.a) this build links")
if(TORVO_PREBUILT_RESOURCES)
    set(TORVO_RESOURCE_ROOT ${TORVO_PREBUILT_RESOURCES})
else()
    set(TORVO_RESOURCE_ROOT ${CMAKE_BINARY_DIR}/resources)
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/tools/imagegen/CMakeLists.txt)
    set(TORVO_HAVE_IMAGEGEN 1)
else()
    set(TORVO_HAVE_IMAGEGEN 0)
    message(WARNING "tools/imagegen is missing: the editions are built without their images")
endif()

# Frame names <prefix>0000 .. <prefix>0059 + suffix, in the variable out.
function(torvo_frame_names out prefix suffix)
    set(names)
    foreach(frame RANGE 0 59)
        string(LENGTH "${frame}" digits)
        if(digits EQUAL 1)
            set(frame "0${frame}")
        endif()
        list(APPEND names ${prefix}${frame}${suffix})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# torvo_make_resource_set(<set> <sourceFolder> <outputsVar> [IMAGES file...] [FONT])
# Makes one set's files in <root>/<set>: the impulse responses of <sourceFolder>/impulses.xml, and,
# when it has an amps.xml, the amp list and one .tvdf per listed definitions/<model>.xml; the named
# images (drawn by torvo_imagegen for this set); the font with FONT. Their paths go to outputsVar.
function(torvo_make_resource_set set sources outputs_var)
    cmake_parse_arguments(ARG "FONT" "" "IMAGES" ${ARGN})
    set(dir ${TORVO_RESOURCE_ROOT}/${set})
    file(MAKE_DIRECTORY ${dir})

    set(resgen_sources ${sources}/impulses.xml)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources}/impulses.xml)

    # Impulse responses: every name="..." of an <Ir> element.
    file(STRINGS ${sources}/impulses.xml ir_lines REGEX "<Ir ")
    set(resgen_files)
    foreach(line IN LISTS ir_lines)
        string(REGEX MATCH "name=\"([^\"]+)\"" _ "${line}")
        list(APPEND resgen_files ${CMAKE_MATCH_1})
    endforeach()

    # Amp definitions: every fileName="..." of the amp list, each made from definitions/<model>.xml.
    if(EXISTS ${sources}/amps.xml)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources}/amps.xml)
        list(PREPEND resgen_files amps.xml)
        list(APPEND resgen_sources ${sources}/amps.xml)
        file(STRINGS ${sources}/amps.xml amp_lines REGEX "<Amp ")
        foreach(line IN LISTS amp_lines)
            string(REGEX MATCH "fileName=\"([^\"]+)\\.tvdf\"" _ "${line}")
            list(APPEND resgen_files ${CMAKE_MATCH_1}.tvdf)
            list(APPEND resgen_sources ${sources}/definitions/${CMAKE_MATCH_1}.xml)
        endforeach()
    endif()

    list(TRANSFORM resgen_files PREPEND ${dir}/ OUTPUT_VARIABLE resgen_outputs)
    set(outputs ${resgen_outputs})

    if(NOT TORVO_PREBUILT_RESOURCES)
        add_custom_command(OUTPUT ${resgen_outputs}
            COMMAND torvo_resgen ${dir} ${sources} ${TORVO_KEY_DIR}/definition.key
            DEPENDS torvo_resgen ${TORVO_KEY_DIR}/definition.key ${resgen_sources}
            COMMENT "Making the impulse responses and amp definitions of the resource set ${set}"
            VERBATIM)
    endif()

    if(ARG_FONT)
        # The typeface comes from its npm package into .cache/fonts (scripts/fetch-font.sh).
        set(font_cache ${PROJECT_SOURCE_DIR}/.cache/fonts/WorkSans-Regular.ttf)
        if(NOT TORVO_PREBUILT_RESOURCES)
            add_custom_command(OUTPUT ${dir}/WorkSans-Regular.ttf
                COMMAND bash -c "bash '${PROJECT_SOURCE_DIR}/scripts/fetch-font.sh' || { echo 'Cannot fetch WorkSans-Regular.ttf: scripts/fetch-font.sh needs npm and the npm registry' >&2; exit 1; }"
                COMMAND ${CMAKE_COMMAND} -E copy ${font_cache} ${dir}/WorkSans-Regular.ttf
                DEPENDS ${PROJECT_SOURCE_DIR}/scripts/fetch-font.sh
                COMMENT "Fetching Work Sans Regular"
                VERBATIM)
        endif()
        list(APPEND outputs ${dir}/WorkSans-Regular.ttf)
    endif()

    if(TORVO_HAVE_IMAGEGEN AND ARG_IMAGES)
        list(TRANSFORM ARG_IMAGES PREPEND ${dir}/ OUTPUT_VARIABLE image_outputs)
        if(NOT TORVO_PREBUILT_RESOURCES)
            # The label typeface is the shared set's font.
            add_custom_command(OUTPUT ${image_outputs}
                COMMAND torvo_imagegen ${set} ${dir} ${TORVO_RESOURCE_ROOT}/shared/WorkSans-Regular.ttf
                DEPENDS torvo_imagegen ${TORVO_RESOURCE_ROOT}/shared/WorkSans-Regular.ttf
                COMMENT "Drawing the images of the resource set ${set}"
                VERBATIM)
        endif()
        list(APPEND outputs ${image_outputs})
    endif()

    set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

# The files every edition embeds, byte for byte the same: made once, listed in every table.
function(torvo_make_shared_resources)
    torvo_frame_names(pedal_knobs PEDALKNOB00 .png)
    torvo_make_resource_set(shared ${PROJECT_SOURCE_DIR}/editions/shared/resources outputs FONT
        IMAGES 2020_4_pedals.png CHANNEL-RIGHT.png CHANNEL-LEFT.png pedal-led-on.png ${pedal_knobs})
    set_property(GLOBAL PROPERTY TORVO_SHARED_RESOURCE_FILES ${outputs})
    add_custom_target(torvo_shared_resources DEPENDS ${outputs})
endfunction()

# torvo_add_edition_resources(<edition> <sourceFolder> [IMAGES file...]): the edition's own set
# and the shared one, in this order, as the table of the static library torvo_resources_<edition>.
function(torvo_add_edition_resources edition sources)
    cmake_parse_arguments(ARG "" "" "IMAGES" ${ARGN})
    torvo_make_resource_set(${edition} ${sources} own_files IMAGES ${ARG_IMAGES})
    get_property(shared_files GLOBAL PROPERTY TORVO_SHARED_RESOURCE_FILES)

    set(resource_files ${own_files} ${shared_files})
    list(LENGTH resource_files resource_count)
    set(binary_data_dir ${CMAKE_CURRENT_BINARY_DIR}/binarydata)
    set(binary_data_outputs ${binary_data_dir}/BinaryData.h)
    foreach(index RANGE 1 ${resource_count})
        list(APPEND binary_data_outputs ${binary_data_dir}/BinaryData${index}.cpp)
    endforeach()
    list(JOIN resource_files "\n" resource_list)
    file(CONFIGURE OUTPUT ${binary_data_dir}/input_file_list CONTENT "${resource_list}\n")

    set(library torvo_resources_${edition})
    if(TORVO_PREBUILT_RESOURCE_TABLES)
        # Constant data compiled plain: the other build's table serves this one as it is.
        add_library(${library} STATIC IMPORTED GLOBAL)
        set_target_properties(${library} PROPERTIES
            IMPORTED_LOCATION ${TORVO_PREBUILT_RESOURCE_TABLES}/editions/${edition}/lib${library}.a
            INTERFACE_LINK_LIBRARIES torvo_juce)
        return()
    endif()

    set(wait_for_shared)
    if(NOT TORVO_PREBUILT_RESOURCES)
        set(wait_for_shared torvo_shared_resources)
    endif()

    add_custom_command(OUTPUT ${binary_data_outputs}
        COMMAND juce::juceaide binarydata BinaryData BinaryData.h ${binary_data_dir} ${binary_data_dir}/input_file_list
        DEPENDS ${resource_files} ${wait_for_shared} ${binary_data_dir}/input_file_list
        COMMENT "Generating the resource table of the edition ${edition}"
        VERBATIM)

    add_library(${library} STATIC ${binary_data_outputs} ${PROJECT_SOURCE_DIR}/editions/shared/BinaryDataSizes.cpp)
    target_include_directories(${library} PRIVATE ${binary_data_dir} ${PROJECT_SOURCE_DIR}/engine)
    target_compile_features(${library} PRIVATE cxx_std_17)
    # Constant data only: nothing to instrument, and compiling it plain keeps sanitizer builds quick.
    if(TORVO_SANITIZE)
        target_compile_options(${library} PRIVATE -fno-sanitize=all -O0 -g0)
    endif()
    target_compile_definitions(${library} PRIVATE TORVO_RESOURCES_HAVE_IMAGES=${TORVO_HAVE_IMAGEGEN})
    target_link_libraries(${library} PRIVATE torvo_juce)
endfunction()
