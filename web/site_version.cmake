# Writes SITE/sw.js from the service worker SOURCE with the build's version, the names
# of the files named by their contents, and the SHA-256 of every other file the site
# serves: the version is a digest of them all, so any change to any of them makes a new
# version, and the worker caches a file only when it is this build's.
#   cmake -DSOURCE=web/sw.js -DSITE=build-web/site -P web/site_version.cmake
# The .br and .gz copies beside a file are the same file to the worker (the browser
# unpacks them), and are made after this from the worker too (web/site_files.py).
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(FILTER files EXCLUDE REGEX "^sw\\.js(\\.br|\\.gz)?$")
list(FILTER files EXCLUDE REGEX "\\.(br|gz)$")
list(FILTER files EXCLUDE REGEX "(^|/)\\.")
list(SORT files)
set(digests "")
set(table "")
# What each name the worker's list gives (zelq-block.wasm) is called in this build
# (zelq-block.3f2a09c1.wasm): the build names those files by their contents.
set(names "")
foreach(name IN LISTS files)
  if(name MATCHES "^(.*)\\.[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f](\\.[^./]+)$")
    if(names)
      string(APPEND names ",\n  ")
    endif()
    string(APPEND names "\"${CMAKE_MATCH_1}${CMAKE_MATCH_2}\": \"${name}\"")
  endif()
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  if(table)
    string(APPEND table ",\n  ")
  endif()
  string(APPEND table "\"${name}\": \"${digest}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 ZELQ_SITE_VERSION)
set(ZELQ_SITE_DIGESTS "{\n  ${table}\n}")
set(ZELQ_SITE_NAMES "{\n  ${names}\n}")
configure_file("${SOURCE}" "${SITE}/sw.js" @ONLY)
