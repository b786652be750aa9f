#!/usr/bin/env bash
# Makes the Debian packages postrix-cli and postrix from a finished build folder:
#
#   make-debs.sh BUILD-DIR OUT-DIR
#
# Each package is one install component ("cli", "gui") under /usr, with its copyright file, its changelog
# and gzipped manual pages; the dependencies come from the programs' libraries (dpkg-shlibdeps). Every file
# time is SOURCE_DATE_EPOCH (the last commit's, unless set) and the owner root, so one commit always gives
# the same packages. Needs dpkg-dev.
set -euo pipefail
[ $# -eq 2 ] || { sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"

changelog="$here/debian/changelog"
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ "${version%-*}" != "$project_version" ]; then
  echo "make-debs: $changelog is at $version, the build at $project_version: add a changelog entry" >&2
  exit 1
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -l "$changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH
arch=$(dpkg --print-architecture)
maintainer="Quillmark <support@quillmark.com>"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022

# stage PACKAGE COMPONENT: the component's files under $work/PACKAGE, tidied as Debian ships them.
stage() {
  local package=$1 component=$2 root="$work/$1"
  DESTDIR="$root" cmake --install "$build" --prefix /usr --component "$component" >/dev/null
  local doc="$root/usr/share/doc/$package"
  mkdir -p "$doc" "$root/DEBIAN"
  cp "$here/debian/copyright" "$doc/copyright"
  gzip -9nc "$changelog" >"$doc/changelog.Debian.gz"
  mkdir -p "$root/usr/share/lintian/overrides"
  cp "$here/debian/lintian-overrides" "$root/usr/share/lintian/overrides/$package"
  find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9nf {} +
  find "$root/usr/bin" -type f -exec strip --remove-section=.comment --remove-section=.note {} +
  find "$root" -type d -exec chmod 755 {} +
  find "$root" -type f -exec chmod 644 {} +
  chmod 755 "$root"/usr/bin/*
}

# depends PACKAGE: the libraries its programs need, as package dependencies.
depends() {
  local root="$work/$1" scratch="$work/shlibdeps-$1"
  mkdir -p "$scratch/debian"
  # dpkg-shlibdeps wants a source package's control file beside it, though it reads nothing from it.
  : >"$scratch/debian/control"
  (cd "$scratch" && dpkg-shlibdeps -O "$root"/usr/bin/*) | sed -n 's/^shlibs:Depends=//p'
}

# control PACKAGE DEPENDS SUMMARY DESCRIPTION: the package's control file and file checksums.
control() {
  local root="$work/$1"
  (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  cat >"$root/DEBIAN/control" <<EOF
Package: $1
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $2
Section: utils
Priority: optional
Homepage: https://www.quillmark.com/postrix/
Description: $3
$4
EOF
  chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

stage postrix-cli cli
stage postrix gui

about=" Postrix keeps the description of each program you publish (its company,
 files, categories and texts) and submits it to download sites in one run: by
 web form, by FTP upload and by e-mail, each site according to its own
 definition, with an HTML report of every site. A run journal makes sure no
 site gets the same version twice."
control postrix-cli "$(depends postrix-cli)" \
  "submit a program's description to many download sites (command line)" \
  "$about
 .
 This package holds postrix-cli, which reads and submits the records from a
 terminal or a script without a window, and the publisher's data (help pages,
 report images, default scripts and a sample site library) that a new
 workspace is made with."
# Qt loads its display plugin (X11's is in qt6-qpa-plugins) at run time, which dpkg-shlibdeps cannot see.
control postrix "$(depends postrix), qt6-qpa-plugins, postrix-cli (= $version)" \
  "submit a program's description to many download sites (desktop program)" \
  "$about
 .
 This package holds the desktop program postrix with its menu entry, icons and
 AppStream metainfo."

for package in postrix-cli postrix; do
  deb="$out/${package}_${version}_${arch}.deb"
  dpkg-deb --root-owner-group -Zxz --build "$work/$package" "$deb" >/dev/null
  echo "$deb"
done
