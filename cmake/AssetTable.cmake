include_guard(GLOBAL)

# vantrel_add_asset_table(<target> <table_name> <export_dir> [DEPENDS <targets>...])
#
# A static library holding the web export <export_dir> as an asset table: the
# generated source defines `const vantrel::context::AssetTable& <table_name>()`
# and an assembler file links the Brotli streams in with .incbin.
#
# The export's file names change with every web build (hashed chunk names),
# and a build step may replace the whole export, so the table cannot depend
# on a fixed list of files: a scan step that runs on every build rewrites a
# manifest of the export only when its contents changed, and the table
# depends on that manifest. DEPENDS names targets that produce the export.
function(vantrel_add_asset_table target table_name export_dir)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "DEPENDS")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${table_name}")
  set(manifest "${out_dir}/${table_name}.manifest")
  set(generated "${out_dir}/${table_name}.cpp" "${out_dir}/${table_name}.S")
  set(blob "${out_dir}/${table_name}.blob")

  add_custom_target(${target}_scan
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND vantrel-gen-assets scan "${export_dir}" "${manifest}"
    BYPRODUCTS "${manifest}"
    COMMENT "Checking the web export ${export_dir} for changes"
    VERBATIM)
  if(ARG_DEPENDS)
    add_dependencies(${target}_scan ${ARG_DEPENDS})
  endif()

  add_custom_command(
    OUTPUT ${generated} "${blob}"
    COMMAND vantrel-gen-assets table "${export_dir}" ${table_name} "${out_dir}"
    DEPENDS "${manifest}" vantrel-gen-assets
    COMMENT "Compiling the web export ${export_dir} into the asset table ${table_name}"
    VERBATIM)
  set_source_files_properties("${out_dir}/${table_name}.S" PROPERTIES OBJECT_DEPENDS "${blob}")

  add_library(${target} STATIC ${generated})
  add_dependencies(${target} ${target}_scan)
  target_link_libraries(${target} PUBLIC vantrel_asset_table)
endfunction()
