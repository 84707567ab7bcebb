# Builds the web app's static export (npm run build in web/) as part of the
# shell's build, so that a change in web/ ends up in the compiled-in pages.
# Defines the target vantrel_web_export when the build does this.
option(VANTREL_BUILD_WEB "Run `npm run build` in web/ when the export is missing or web/ changed" ON)
set(VANTREL_WEB_DIR "${CMAKE_SOURCE_DIR}/web" CACHE PATH "The web app (where `npm run build` runs)")

if(NOT VANTREL_WEB_EXPORT_DIR STREQUAL "${VANTREL_WEB_DIR}/out")
  message(STATUS "Web export: ${VANTREL_WEB_EXPORT_DIR} (used as it is)")
elseif(NOT VANTREL_BUILD_WEB)
  message(STATUS "Web export: ${VANTREL_WEB_EXPORT_DIR} (not rebuilt: VANTREL_BUILD_WEB is off)")
else()
  message(STATUS "Web export: ${VANTREL_WEB_EXPORT_DIR} (rebuilt when web/ changes)")
  # Everything `next build` reads from the web app; the glob is checked again
  # at every build, so an added page counts as a change too.
  file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
    "${VANTREL_WEB_DIR}/app/*" "${VANTREL_WEB_DIR}/lib/*" "${VANTREL_WEB_DIR}/components/*"
    "${VANTREL_WEB_DIR}/public/*")
  # Unit tests sit beside the modules but are no part of the export.
  list(FILTER web_sources EXCLUDE REGEX "\\.test\\.[cm]?[jt]sx?$")
  foreach(name package.json package-lock.json next.config.ts tsconfig.json postcss.config.mjs)
    if(EXISTS "${VANTREL_WEB_DIR}/${name}")
      list(APPEND web_sources "${VANTREL_WEB_DIR}/${name}")
    endif()
  endforeach()
  list(APPEND web_sources "${CMAKE_SOURCE_DIR}/config/shell.json")
  set(web_sources_list "${CMAKE_BINARY_DIR}/web-export/sources.txt")
  string(REPLACE ";" "\n" web_sources_lines "${web_sources}")
  file(WRITE "${web_sources_list}.new" "${web_sources_lines}\n")
  file(COPY_FILE "${web_sources_list}.new" "${web_sources_list}" ONLY_IF_DIFFERENT)
  find_program(VANTREL_NPM npm)

  # The test command installs the web app's packages while the shell compiles,
  # holding this lock until they are in: the export waits for it here.
  find_program(VANTREL_FLOCK flock)
  set(wait_for_packages "")
  if(VANTREL_FLOCK)
    set(wait_for_packages "${VANTREL_FLOCK}" --shared "${VANTREL_WEB_DIR}/.npm-install.lock")
  endif()

  # The check runs at every build, as the export can change outside it: the
  # browser tests build it again for their own port, and pages that call
  # another server than this build's must not be compiled in. Up to date, it
  # reads only file times, and the asset table is made again only when the
  # export's files changed.
  add_custom_target(vantrel_web_export
    COMMAND ${wait_for_packages} ${CMAKE_COMMAND} "-DWEB_DIR=${VANTREL_WEB_DIR}" "-DEXPORT_DIR=${VANTREL_WEB_EXPORT_DIR}"
            "-DSOURCES_LIST=${web_sources_list}" "-DNPM=${VANTREL_NPM}"
            "-DSERVER_ORIGIN=${VANTREL_SERVER_ORIGIN}"
            -P "${CMAKE_SOURCE_DIR}/cmake/BuildWebExport.cmake"
    COMMENT "Checking the web export against web/"
    USES_TERMINAL
    VERBATIM)
endif()
