#!/usr/bin/env bash
# The repository names no package archive's host: a machine's own apt and npm configuration
# says where packages come from. (The pattern is written so that it does not name one itself.)
#   no_archive_host_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "SKIP: not a git checkout"; exit 77
fi
hosts='((deb|security|ftp|snapshot|httpredir|incoming|cdn-fastly|mirrors?)[.]([a-z0-9-]+[.])*debian[.](org|net)'
hosts+='|ftp[.][a-z]{2}[.]debian[.]org|http[.]debian[.]net'
hosts+='|([a-z0-9-]+[.])*(archive|security|ports)[.]ubuntu[.]com'
hosts+='|registry[.](npmjs[.]org|yarnpkg[.]com)|deb[.]nodesource[.]com)'
if git grep -n -I -i -E "$hosts"; then
    echo "FAIL: the lines above name a package archive's host" >&2
    exit 1
fi
echo "no package archive host in the repository"
