#!/usr/bin/env bash
# Checks a signed download against an unsigned build of one's own (scripts/release.sh without a
# signing key, from the same commit):
#   scripts/compare_signed.sh <signed .exe from the download> <the same .exe from your build>
# A signature adds a table of certificates at the end of the file, points the header at it and
# sets the header's checksum, so the two files differ in those bytes. What the signature vouches
# for is the Authenticode digest of everything else; this compares that digest, read from the
# download's signature, with the one of your build (signed for that with a throwaway key). It
# checks too that the download is whole: its own digest is still the one that was signed.
set -euo pipefail
signed=$1 unsigned=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "Current" is the digest the signature holds, "Calculated" the one of the file as it is now.
digest() { sed -n "s/^$1 message digest *: *\([0-9A-F]*\).*/\1/p" "$2" | head -n 1; }

osslsigncode verify -in "$signed" >"$work/download.txt" 2>&1 || true
signed_digest=$(digest Current "$work/download.txt")
[ -n "$signed_digest" ] || { echo "FAILED: $signed carries no Authenticode signature"; exit 1; }
if [ "$signed_digest" != "$(digest Calculated "$work/download.txt")" ]; then
  echo "FAILED: $signed was changed after it was signed"
  exit 1
fi

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
  -days 1 -subj "/CN=throwaway" >/dev/null 2>&1
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -in "$unsigned" \
  -out "$work/own.exe" >/dev/null
osslsigncode verify -in "$work/own.exe" >"$work/own.txt" 2>&1 || true
if [ "$signed_digest" = "$(digest Current "$work/own.txt")" ]; then
  echo "ok: $(basename "$signed") is your build, signed ($signed_digest)"
else
  echo "FAILED: $(basename "$signed") is not the program your build made"
  exit 1
fi
