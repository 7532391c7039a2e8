# Builds `<target>_CLAP`, the CLAP plug-in, from the shared code of a juce_add_plugin target with
# the vendored wrapper (third_party/). The .clap lands beside the target's other formats, in
# <target>_artefacts/<config>/CLAP/, named after the product. Name, maker, version and web site come
# from the target's own settings; CLAP_ID and the FEATURES list are CLAP's own.
function(zenvar_add_clap_plugin target)
    cmake_parse_arguments(ARG "" "CLAP_ID" "FEATURES" ${ARGN})
    set(clap_target ${target}_CLAP)

    add_library(${clap_target} MODULE)
    zenvar_link_juce_library(${clap_target} ${target})
    target_link_libraries(${clap_target} PRIVATE ZenvarClapWrapper)

    list(JOIN ARG_FEATURES "\", \"" features)
    get_target_property(company_email ${target} JUCE_COMPANY_EMAIL)

    target_compile_definitions(${clap_target} PRIVATE
        CLAP_ID="${ARG_CLAP_ID}"
        CLAP_FEATURES="${features}"
        CLAP_MANUAL_URL=""
        CLAP_SUPPORT_URL="mailto:${company_email}"
        # The CLAP layer's checks of the host: a broken rule is logged to the host and the call
        # refused, and the host's process is never ended for it.
        CLAP_MISBEHAVIOUR_HANDLER_LEVEL=Ignore
        CLAP_CHECKING_LEVEL=Minimal
        # Parameter changes take effect at block boundaries, as in the VST3.
        CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES=0
        CLAP_ALWAYS_SPLIT_BLOCK=0
        CLAP_USE_JUCE_PARAMETER_RANGES=CLAP_USE_JUCE_PARAMETER_RANGES_OFF
        CLAP_SUPPORTS_CUSTOM_FACTORY=0)

    get_target_property(product_name ${target} JUCE_PRODUCT_NAME)
    set_target_properties(${clap_target} PROPERTIES
        OUTPUT_NAME "${product_name}"
        PREFIX ""
        SUFFIX ".clap"
        LIBRARY_OUTPUT_DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},LIBRARY_OUTPUT_DIRECTORY>>/CLAP"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)

    if(APPLE)
        # On macOS a .clap is a bundle like the VST3.
        get_target_property(bundle_files ZenvarClapWrapper INTERFACE_ZENVAR_CLAP_MACOS_BUNDLE_DIR)
        get_target_property(version ${target} JUCE_VERSION)
        set_target_properties(${clap_target} PROPERTIES
            BUNDLE TRUE
            BUNDLE_EXTENSION clap
            SUFFIX ""
            MACOSX_BUNDLE_GUI_IDENTIFIER "${ARG_CLAP_ID}"
            MACOSX_BUNDLE_BUNDLE_NAME "${product_name}"
            MACOSX_BUNDLE_BUNDLE_VERSION "${version}"
            MACOSX_BUNDLE_SHORT_VERSION_STRING "${version}"
            MACOSX_BUNDLE_INFO_PLIST "${bundle_files}/CLAP_Info.plist.in")
        add_custom_command(TARGET ${clap_target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${bundle_files}/PkgInfo" "$<TARGET_FILE_DIR:${clap_target}>/.."
            COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${clap_target}>/../Resources"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${bundle_files}/clap.icns" "$<TARGET_FILE_DIR:${clap_target}>/../Resources"
            VERBATIM)
    elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        # As JUCE does for its own formats: a missing symbol fails the link, not the host's load.
        target_link_options(${clap_target} PRIVATE "-Wl,--no-undefined")
    endif()

    zenvar_apply_sanitizers(${clap_target})
    add_dependencies(${target}_All ${clap_target})
endfunction()
