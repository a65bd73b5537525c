#!/bin/sh
# The package's version is the project's: debian/changelog's newest entry and the newest
# release of the AppStream metadata must name the version CMakeLists.txt gives.
set -u
want=$1
changelog=$(dpkg-parsechangelog -S Version)
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' resources/desktop/org.pellmora.Pellmora.metainfo.xml | head -n 1)
fail=0
[ "$changelog" = "$want" ] || { echo "debian/changelog is at $changelog, the project at $want"; fail=1; }
[ "$release" = "$want" ] || { echo "the metainfo's newest release is $release, the project at $want"; fail=1; }
exit $fail
