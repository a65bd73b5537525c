#!/bin/sh
# Checks the packages "make deb" built: lintian, the AppStream and desktop files as they are
# packaged, the contents, what apt would do to install it here, and one install, start and
# purge in a throw-away Debian root of this machine's release (debootstrap and chroot, as
# root). Fails on the first check that does.
#
# Usage: check_deb.sh DIR VERSION ARCH   (DIR holds the .deb and .changes files)
# DEB_MIRROR overrides the Debian mirror for the throw-away root (default: the one apt uses).
set -eu
dir=$(realpath "$1")
version=$2
arch=$3
deb=$dir/pellmora_${version}_${arch}.deb
changes=$dir/pellmora_${version}_${arch}.changes
[ -f "$deb" ] && [ -f "$changes" ] || { echo "no $deb or $changes: run make deb"; exit 1; }

work=$(mktemp -d "$dir/check.XXXXXX")
root=$work/root
cleanup() {
    # Never remove a root whose /proc is still mounted.
    if mountpoint -q "$root/proc" 2>/dev/null; then
        umount "$root/proc" || { echo "left $root: /proc still mounted"; return; }
    fi
    rm -rf "$work"
}
trap cleanup EXIT
step() { printf '\n== %s\n' "$*"; }

step "lintian $(basename "$changes")"
lintian --fail-on error --display-info --pedantic "$changes"
echo "lintian: no errors"

dpkg-deb -x "$deb" "$work/pkg"
step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$work"/pkg/usr/share/metainfo/*.metainfo.xml

step "desktop-file-validate"
desktop-file-validate "$work/pkg/usr/share/applications/pellmora.desktop"
echo "pellmora.desktop: valid"

for p in "$dir"/*_"${version}"_*.deb; do
    step "dpkg-deb --contents $(basename "$p")"
    dpkg-deb --contents "$p"
done

step "apt-get install --simulate $(basename "$deb")"
apt-get install --simulate "$deb"

# ---- the throw-away root
[ "$(id -u)" -eq 0 ] || { echo "the throw-away root needs root: sudo make deb-check"; exit 1; }
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# The Debian repositories apt uses here, for this release (with its updates and security).
sources=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' "Identifier: Packages" \
    "Origin: Debian" "Codename: $codename" "Component: main" | sort -u)
mirror=${DEB_MIRROR:-$(echo "$sources" | awk -v c="$codename" '$2 == c { print $1; exit }')}
[ -n "$mirror" ] || { echo "apt knows no Debian mirror for $codename; set DEB_MIRROR"; exit 1; }

step "debootstrap $codename (minbase) from $mirror"
mkdir -p "$dir/debootstrap-cache"
debootstrap --variant=minbase --cache-dir="$dir/debootstrap-cache" "$codename" "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log"; exit 1; }
echo "$sources" | awk '{ print "deb " $1 " " $2 " main" }' >"$root/etc/apt/sources.list"
[ -z "${DEB_MIRROR:-}" ] || echo "deb $DEB_MIRROR $codename main" >"$root/etc/apt/sources.list"
# No services start inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q >"$work/update.log" 2>&1 || { cat "$work/update.log"; exit 1; }

# Everything on the root's disk but the package tools' own state, logs and caches.
snapshot() {
    in_root find / -xdev \( -path /proc -o -path /tmp -o -path /var/lib/apt -o -path /var/lib/dpkg \
        -o -path /var/cache -o -path /var/log -o -path /usr/sbin/policy-rc.d \) -prune -o -print |
        LC_ALL=C sort
}
snapshot >"$work/before.txt"

step "apt-get install ./$(basename "$deb") in the throw-away root"
cp "$deb" "$root/tmp/"
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/install.log"
grep -E '^Setting up pellmora ' "$work/install.log"
in_root dpkg -L pellmora >"$work/files.txt"
echo "$(wc -l <"$work/files.txt") paths installed by pellmora"

step "pellmora --version; pellmora-cli --help (in the throw-away root)"
in_root pellmora --version
in_root pellmora-cli --help
# Every library of the programs and the sample augment is there: the computed dependencies are whole.
missing=$(in_root sh -c 'for f in /usr/bin/pellmora /usr/bin/pellmora-cli /usr/lib/*/pellmora/Augments/*.aug; do
    ldd "$f" | sed -n "s|^|$f: |; /not found/p"; done')
[ -z "$missing" ] || { echo "libraries missing:"; echo "$missing"; exit 1; }
echo "ldd: every library found"

step "apt-get purge pellmora; apt-get autoremove --purge"
in_root apt-get purge -y pellmora >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; exit 1; }
grep -E '^Purging configuration files for pellmora|^Removing pellmora ' "$work/purge.log"
in_root apt-get autoremove --purge -y >"$work/autoremove.log" 2>&1 || { cat "$work/autoremove.log"; exit 1; }
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed, [0-9]+ to remove' "$work/autoremove.log"
rm -f "$root/tmp/$(basename "$deb")"

fail=0
if in_root dpkg-query -W pellmora >/dev/null 2>&1; then
    echo "dpkg still knows pellmora:"; in_root dpkg-query -W -f='${Package} ${Status}\n' pellmora; fail=1
fi
left=$(in_root find / -xdev -path /proc -prune -o -iname '*pellmora*' -print)
[ -z "$left" ] || { echo "left after purge:"; echo "$left"; fail=1; }
snapshot >"$work/after.txt"
changed=$(diff "$work/before.txt" "$work/after.txt" || true)
[ -z "$changed" ] || { echo "the root differs from before the install:"; echo "$changed"; fail=1; }
[ $fail -eq 0 ] || exit 1
echo "nothing left after purge: no pellmora path, and every path outside apt's and dpkg's state,"
echo "logs and caches is as before the install ($(wc -l <"$work/before.txt") paths)"
