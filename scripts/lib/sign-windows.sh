#!/usr/bin/env bash
# Signs Windows programs and installers in place (Authenticode, SHA-256)
# with osslsigncode and a certificate with its private key in a PKCS#12
# file. Used by scripts/windows --sign: for the installer, and through CPack
# (packaging/SignPrograms.cmake) for the programs inside the zip and the
# installer.
#
#   scripts/lib/sign-windows.sh CERT.p12 FILE...
#
# The certificate's password: HARVOLN_SIGN_PASSWORD, else the file that
# HARVOLN_SIGN_PASSWORD_FILE names, else none. It reaches osslsigncode
# through a pipe, never its command line. HARVOLN_SIGN_TIMESTAMP: the URL of
# a timestamp server (RFC 3161), so that the signature stays valid after the
# certificate expires; without it, none.
set -euo pipefail

if (($# < 2)); then
    echo "usage: sign-windows.sh CERT.p12 FILE..." >&2
    exit 2
fi
certificate=$1
shift
[[ -r "$certificate" ]] || {
    echo "sign-windows: cannot read the certificate $certificate" >&2
    exit 1
}
password=${HARVOLN_SIGN_PASSWORD:-}
if [[ -z "$password" && -n "${HARVOLN_SIGN_PASSWORD_FILE:-}" ]]; then
    IFS= read -r password <"$HARVOLN_SIGN_PASSWORD_FILE" || [[ -n "$password" ]]
fi
timestamp=()
if [[ -n "${HARVOLN_SIGN_TIMESTAMP:-}" ]]; then
    timestamp=(-ts "$HARVOLN_SIGN_TIMESTAMP")
fi

for file in "$@"; do
    signed=$file.signing
    rm -f "$signed"
    if ! osslsigncode sign -pkcs12 "$certificate" -readpass <(printf '%s' "$password") -h sha256 \
        -n HARVOLN "${timestamp[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
        echo "sign-windows: osslsigncode could not sign $file:" >&2
        sed 's/^/  /' "$signed.log" >&2
        rm -f "$signed" "$signed.log"
        exit 1
    fi
    rm -f "$signed.log"
    chmod --reference="$file" "$signed"
    mv -f "$signed" "$file"
    echo "signed: $file"
done
