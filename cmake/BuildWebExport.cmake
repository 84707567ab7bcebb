# cmake -DWEB_DIR=... -DEXPORT_DIR=... -DSOURCES_LIST=... -DNPM=... -DSERVER_ORIGIN=... -P BuildWebExport.cmake
#
# Runs `npm run build` in the web app when its export is missing, older than
# any of its sources or built for another server origin. A fresh build folder
# therefore reuses an export that is already up to date instead of rebuilding
# it.
set(marker "${EXPORT_DIR}/index.html")
# Written by the web app's build: the origin the pages were built to call.
set(origin_marker "${EXPORT_DIR}/server-origin.txt")

function(check_export)
  set(stale FALSE PARENT_SCOPE)
  if(NOT EXISTS "${marker}")
    set(stale TRUE PARENT_SCOPE)
    set(reason "there is no export yet" PARENT_SCOPE)
    return()
  endif()
  set(built_origin "")
  if(EXISTS "${origin_marker}")
    file(READ "${origin_marker}" built_origin)
    string(STRIP "${built_origin}" built_origin)
  endif()
  if(NOT built_origin STREQUAL SERVER_ORIGIN)
    set(stale TRUE PARENT_SCOPE)
    set(reason "the export calls \"${built_origin}\", this build \"${SERVER_ORIGIN}\"" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS "${SOURCES_LIST}" sources)
  foreach(source IN LISTS sources)
    if(EXISTS "${source}" AND "${source}" IS_NEWER_THAN "${marker}")
      set(stale TRUE PARENT_SCOPE)
      set(reason "${source} changed" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

check_export()
if(stale AND IS_DIRECTORY "${WEB_DIR}/node_modules")
  # Several build folders may share one web/: one `next build` at a time, and
  # whoever waited looks again, since the export may be up to date by then.
  file(LOCK "${WEB_DIR}/node_modules/.vantrel-web-build.lock" GUARD PROCESS TIMEOUT 1800)
  check_export()
endif()

if(stale)
  if(NOT IS_DIRECTORY "${WEB_DIR}/node_modules")
    message(FATAL_ERROR
      "The web export must be rebuilt (${reason}), but ${WEB_DIR}/node_modules is missing: "
      "run scripts/setup.sh to install the web app's packages, then build again.")
  endif()
  if(NOT NPM)
    message(FATAL_ERROR
      "The web export must be rebuilt (${reason}), but npm was not found: run scripts/setup.sh.")
  endif()
  message(STATUS "Building the web export: ${reason}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "NEXT_PUBLIC_SERVER_ORIGIN=${SERVER_ORIGIN}" "${NPM}" run build
                  WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "`npm run build` in ${WEB_DIR} failed (${status})")
  endif()
  if(NOT EXISTS "${marker}")
    message(FATAL_ERROR "`npm run build` in ${WEB_DIR} made no ${marker}")
  endif()
endif()
