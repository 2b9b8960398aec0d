# Run after the pages are linked (cmake -P): completes the static site in SITE_DIR with the
# index page, the hole files and their bundle, the icons, the service worker under this build's
# version, and a brotli and a gzip copy of every text and code file.
# Given: SITE_DIR, WEB_DIR (web/), DATA_DIR (data/), ICON_DIR, RSVG_CONVERT, BROTLI, GZIP, GAMES.
file(MAKE_DIRECTORY ${SITE_DIR}/holes ${SITE_DIR}/icons)
file(COPY ${WEB_DIR}/index.html DESTINATION ${SITE_DIR})
# The hole editor: its page, its scripts and the checker's worker (its code linked beside the games').
set(editor_files editor.html editor.js editor_hole.js editor_worker.js)
foreach(name ${editor_files})
  file(COPY ${WEB_DIR}/${name} DESTINATION ${SITE_DIR})
endforeach()
file(GLOB holes ${DATA_DIR}/HOLE*.DAT)
file(COPY ${holes} DESTINATION ${SITE_DIR}/holes)
execute_process(COMMAND sh ${WEB_DIR}/bundle-holes.sh ${SITE_DIR}/holes COMMAND_ERROR_IS_FATAL ANY)

# The icons of the desktop package, at the sizes its menu entries use.
set(precached index.html ${editor_files} holecheck.js holecheck.wasm)
foreach(game ${GAMES})
  file(COPY ${ICON_DIR}/${game}.svg DESTINATION ${SITE_DIR}/icons)
  list(APPEND precached ${game}.html ${game}.js ${game}.wasm ${game}.webmanifest icons/${game}.svg)
  foreach(size 48 128 256)
    set(png icons/${game}-${size}.png)
    execute_process(COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${SITE_DIR}/${png}
                            ${ICON_DIR}/${game}.svg COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND precached ${png})
  endforeach()
endforeach()

# The version is the files' own: two builds of the same files keep the cache, any change
# replaces it.
set(digests "")
set(listed "")
foreach(name ${precached})
  file(SHA256 ${SITE_DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND listed "\n  '${name}',")
endforeach()
string(SHA256 VERSION "${digests}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
set(FILES "${listed}\n")
configure_file(${WEB_DIR}/service_worker.js.in ${SITE_DIR}/service-worker.js @ONLY)

# Precompressed beside each file, for a server that sends them with their Content-Encoding.
file(GLOB_RECURSE texts ${SITE_DIR}/*.html ${SITE_DIR}/*.js ${SITE_DIR}/*.wasm ${SITE_DIR}/*.webmanifest
     ${SITE_DIR}/*.svg ${SITE_DIR}/holes/*.DAT ${SITE_DIR}/holes/*.bundle)
foreach(file ${texts})
  execute_process(COMMAND ${BROTLI} --force --best --keep --output=${file}.br ${file} COMMAND_ERROR_IS_FATAL ANY)
  # -n: no name or time inside, so that two builds of the same file give the same bytes.
  execute_process(COMMAND ${GZIP} --force --best --keep --no-name ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
