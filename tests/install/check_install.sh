#!/bin/sh
# Installs the build into a scratch prefix, makes it read-only and starts the
# installed program: it must find its shipped files there and keep its own
# files in the XDG folders, writing nothing into the prefix.
set -u
build=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }

fail=0
for f in bin/pellmora share/pellmora/DefDb/CDB.pmc.template share/applications/pellmora.desktop \
         share/mime/packages/pellmora.xml \
         share/icons/hicolor/48x48/apps/pellmora.png share/icons/hicolor/256x256/apps/pellmora.png \
         share/pellmora/pellmora.tips share/pellmora/DevCenter/news_en.htm \
         share/pellmora/DevCenter/welcome_en.htm share/metainfo/org.pellmora.Pellmora.metainfo.xml \
         share/man/man1/pellmora.1 share/man/man1/pellmora-cli.1 include/pellmora/augment.h; do
    [ -f "$prefix/$f" ] || { echo "missing after install: $f"; fail=1; }
done
# Machine code under lib/ (lib/<triplet>/ where the build chose a multiarch folder).
aug=0
for f in "$prefix"/lib*/pellmora/Augments/pellmora-sample.aug "$prefix"/lib/*/pellmora/Augments/pellmora-sample.aug; do
    [ -f "$f" ] && aug=1
done
[ $aug -eq 1 ] || { echo "missing after install: lib/pellmora/Augments/pellmora-sample.aug"; fail=1; }
[ ! -e "$prefix/share/pellmora/Augments" ] || { echo "machine code installed under share/"; fail=1; }
entry=$prefix/share/applications/pellmora.desktop
grep -q '^Exec=pellmora %f$' "$entry" || { echo "desktop entry without Exec=pellmora %f"; fail=1; }
grep -q '^MimeType=application/x-pellmora-catalogue;$' "$entry" || { echo "desktop entry without the catalogue type"; fail=1; }
# The type the entry declares is the one the installed MIME file gives *.pmc.
grep -q '<mime-type type="application/x-pellmora-catalogue">' "$prefix/share/mime/packages/pellmora.xml" &&
    grep -q '<glob pattern="\*.pmc"/>' "$prefix/share/mime/packages/pellmora.xml" ||
    { echo "the MIME file does not give *.pmc the catalogue type"; fail=1; }
if command -v update-mime-database >/dev/null 2>&1; then
    grep -q 'application/x-pellmora-catalogue:\*\.pmc' "$prefix/share/mime/globs2" 2>/dev/null ||
        { echo "install did not refresh the MIME database"; fail=1; }
fi
# A staged install (DESTDIR, as a package build does) refreshes no database: the caches would
# be packaged and clash with the system's own.
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null || { echo "staged install failed"; fail=1; }
caches=$(cd "$stage" && find . -path ./usr/share/mime/packages -prune -o -path './usr/share/mime/*' -print \
    -o -name mimeinfo.cache -print)
[ -z "$caches" ] || { echo "a staged install made database caches: $caches"; fail=1; }
[ -f "$stage/usr/bin/pellmora" ] || { echo "the staged install put no program in DESTDIR"; fail=1; }
[ $fail -eq 0 ] || exit 1

chmod -R a-w "$prefix"
touch "$work/marker"
sleep 1
HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen \
    timeout -s KILL 4 "$prefix/bin/pellmora" >"$work/out.txt" 2>&1
[ -d "$work/config/pellmora" ] || { echo "the installed copy made no XDG config folder"; cat "$work/out.txt"; exit 1; }
[ -d "$work/data/pellmora" ] || { echo "the installed copy made no XDG data folder"; exit 1; }
written=$(find "$prefix" -newer "$work/marker")
[ -z "$written" ] || { echo "the installed copy wrote into its prefix: $written"; exit 1; }
echo "installed copy ok"
