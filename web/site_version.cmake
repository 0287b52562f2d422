# Writes SITE/sw.js from the service worker SOURCE with the build's version and the
# SHA-256 of every other file the site serves: the version is a digest of them all, so
# any change to any of them makes a new version, and the worker caches a file only when
# it is this build's.
#   cmake -DSOURCE=web/sw.js -DSITE=build-web/site -P web/site_version.cmake
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(FILTER files EXCLUDE REGEX "^sw\\.js$")
list(SORT files)
set(digests "")
set(table "")
foreach(name IN LISTS files)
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
configure_file("${SOURCE}" "${SITE}/sw.js" @ONLY)
