#!/usr/bin/env python3
"""Packs and signs Vesmo's Windows 11 menu package (a sparse MSIX: the manifest and its logos).

    make_msix.py --template AppxManifest.xml --assets DIR --work DIR --out Vesmo.msix
                 [--pfx FILE] [--osslsigncode PATH] [--openssl PATH]

The package is a zip of the payload files (stored uncompressed), AppxBlockMap.xml
(the SHA-256 of every 64 KiB block of each payload file) and [Content_Types].xml (both deflated); osslsigncode
then adds AppxSignature.p7x. The manifest's Publisher is the signing certificate's subject.

Signing: with --pfx, that PKCS#12 file, its password read from the environment variable
VESMO_SIGN_PASSWORD (handed to osslsigncode on a pipe, never on a command line or in a file),
and a time stamp from VESMO_SIGN_TIMESTAMP_URL when set. Without --pfx, a self-signed test
certificate kept in the work folder (made on first use), which no Windows trusts by itself.
"""
import argparse
import base64
import hashlib
import io
import os
import subprocess
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

BLOCK_SIZE = 65536
# Every entry gets the same time, so one input always gives the same package.
ENTRY_TIME = (2026, 1, 1, 0, 0, 0)
TEST_SUBJECT = '/C=JP/O=Marrowby/CN=Vesmo test signing'
PASSWORD_VARIABLE = 'VESMO_SIGN_PASSWORD'
TIMESTAMP_VARIABLE = 'VESMO_SIGN_TIMESTAMP_URL'

# How Windows writes the attribute types of a certificate's subject.
WINDOWS_KEYS = {'CN': 'CN', 'O': 'O', 'OU': 'OU', 'L': 'L', 'ST': 'S', 'C': 'C',
                'emailAddress': 'E', 'street': 'STREET', 'DC': 'DC', 'serialNumber': 'SERIALNUMBER',
                'title': 'T', 'GN': 'G', 'SN': 'SN', 'initials': 'I', 'postalCode': 'PostalCode'}


def fail(text):
    print('make_msix: ' + text, file=sys.stderr)
    sys.exit(1)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        # Tools' own messages name files and steps, never a password: it goes on a pipe.
        fail('%s failed:\n%s%s' % (os.path.basename(command[0]),
                                   result.stdout.decode(errors='replace'),
                                   result.stderr.decode(errors='replace')))
    return result.stdout


def windows_subject(openssl, certificate_pem):
    """The certificate's subject as Windows writes it (and a manifest's Publisher must be):
    most specific part first, 'CN=a, O=b, C=c', values with special characters in quotes."""
    lines = run([openssl, 'x509', '-noout', '-subject', '-nameopt',
                 'sep_multiline,dn_rev,sname,utf8,-esc_msb'], input=certificate_pem)
    parts = []
    for line in lines.decode('utf-8').splitlines()[1:]:
        key, _, value = line.strip().partition('=')
        if not key:
            continue
        key = WINDOWS_KEYS.get(key, key)
        if any(c in value for c in ',+="<>#;\n') or value != value.strip():
            value = '"' + value.replace('"', '""') + '"'
        parts.append(key + '=' + value)
    if not parts:
        fail('the signing certificate has no subject')
    return ', '.join(parts)


def test_certificate(openssl, work):
    """The self-signed test certificate and key (PEM) in the work folder, made when missing."""
    certificate = os.path.join(work, 'test-signing.crt')
    key = os.path.join(work, 'test-signing.key')
    if not (os.path.exists(certificate) and os.path.exists(key)):
        os.makedirs(work, exist_ok=True)
        run([openssl, 'req', '-x509', '-newkey', 'rsa:3072', '-nodes', '-sha256', '-days', '3650',
             '-subj', TEST_SUBJECT, '-keyout', key + '.new', '-out', certificate + '.new',
             '-addext', 'basicConstraints=critical,CA:FALSE',
             '-addext', 'keyUsage=critical,digitalSignature',
             '-addext', 'extendedKeyUsage=codeSigning'])
        os.replace(key + '.new', key)
        os.replace(certificate + '.new', certificate)
    return certificate, key


def pfx_certificates(openssl, pfx, password, which):
    """Certificates (PEM) inside the PKCS#12 file: which='-clcerts' the signer's only,
    '-cacerts' the chain it carries."""
    for legacy in ([], ['-legacy']):  # files from older tools use ciphers OpenSSL 3 calls legacy
        result = subprocess.run([openssl, 'pkcs12', '-in', pfx, which, '-nokeys',
                                 '-passin', 'env:' + PASSWORD_VARIABLE] + legacy,
                                capture_output=True, env=dict(os.environ, **{
                                    PASSWORD_VARIABLE: password}))
        if result.returncode == 0:
            return result.stdout
    fail('cannot read the certificates in %s (wrong %s?)' % (pfx, PASSWORD_VARIABLE))


def zip_entry(name, compress_type=zipfile.ZIP_STORED):
    info = zipfile.ZipInfo(name, ENTRY_TIME)
    info.compress_type = compress_type
    info.create_system = 0
    return info


def local_header_size(data, info):
    """The size of an entry's local file header as written: 30 bytes, its name and extra."""
    offset = info.header_offset
    if data[offset:offset + 4] != b'PK\x03\x04':
        fail('no local header for ' + info.filename)
    name_length = int.from_bytes(data[offset + 26:offset + 28], 'little')
    extra_length = int.from_bytes(data[offset + 28:offset + 30], 'little')
    return 30 + name_length + extra_length


def block_map(files, sizes):
    """AppxBlockMap.xml for the payload, in the zip's order: names with backslashes,
    uncompressed and local header sizes, and one hash per block (stored entries carry no
    block sizes)."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<BlockMap xmlns="http://schemas.microsoft.com/appx/2010/blockmap" '
           'HashMethod="http://www.w3.org/2001/04/xmlenc#sha256">']
    for name, data in files:
        out.append('<File Name=%s Size="%d" LfhSize="%d">' % (
            quoteattr(name.replace('/', '\\')), len(data), sizes[name]))
        for start in range(0, len(data), BLOCK_SIZE):
            digest = hashlib.sha256(data[start:start + BLOCK_SIZE]).digest()
            out.append('<Block Hash="%s"/>' % base64.b64encode(digest).decode('ascii'))
        out.append('</File>')
    out.append('</BlockMap>')
    return ('\r\n'.join(out) + '\r\n').encode('utf-8')


def content_types(files):
    extensions = sorted({name.rsplit('.', 1)[1].lower() for name, _ in files
                         if name != 'AppxManifest.xml'})
    types = {'png': 'image/png'}
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">']
    for extension in extensions:
        if extension not in types:
            fail('no content type for .' + extension)
        out.append('<Default Extension="%s" ContentType="%s"/>' % (extension, types[extension]))
    out.append('<Override PartName="/AppxManifest.xml" '
               'ContentType="application/vnd.ms-appx.manifest+xml"/>')
    out.append('<Override PartName="/AppxBlockMap.xml" '
               'ContentType="application/vnd.ms-appx.blockmap+xml"/>')
    out.append('</Types>')
    return ('\r\n'.join(out) + '\r\n').encode('utf-8')


def pack(files):
    """The unsigned package: the payload, then the block map, then the content types."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as package:
        for name, data in files:
            package.writestr(zip_entry(name), data)
        written = buffer.getvalue()
        sizes = {info.filename: local_header_size(written, info) for info in package.infolist()}
        # The footprint files are deflated, as osslsigncode writes the content types it
        # extends with the signature's type back in that form whatever the entry said.
        package.writestr(zip_entry('AppxBlockMap.xml', zipfile.ZIP_DEFLATED),
                         block_map(files, sizes))
        package.writestr(zip_entry('[Content_Types].xml', zipfile.ZIP_DEFLATED),
                         content_types(files))
    return buffer.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--template', required=True)
    parser.add_argument('--assets', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--pfx')
    parser.add_argument('--osslsigncode', default='osslsigncode')
    parser.add_argument('--openssl', default='openssl')
    args = parser.parse_args()

    if args.pfx:
        password = os.environ.get(PASSWORD_VARIABLE)
        if password is None:
            fail('%s is set, %s is not' % ('--pfx', PASSWORD_VARIABLE))
        certificate_pem = pfx_certificates(args.openssl, args.pfx, password, '-clcerts')
        if b'BEGIN CERTIFICATE' not in certificate_pem:
            fail('%s holds no certificate' % args.pfx)
        chain_pem = certificate_pem + pfx_certificates(args.openssl, args.pfx, password,
                                                       '-cacerts')
        signer = ['-pkcs12', args.pfx, '-readpass', '-']
        signer_input = password.encode('utf-8')
    else:
        certificate, key = test_certificate(args.openssl, args.work)
        with open(certificate, 'rb') as f:
            certificate_pem = chain_pem = f.read()
        signer = ['-certs', certificate, '-key', key]
        signer_input = None
    timestamp = os.environ.get(TIMESTAMP_VARIABLE)
    if timestamp:
        signer += ['-ts', timestamp]

    with open(args.template, encoding='utf-8') as f:
        manifest = f.read()
    if manifest.count('%PUBLISHER%') != 1:
        fail('the manifest template must hold one %PUBLISHER%')
    publisher = windows_subject(args.openssl, certificate_pem)
    manifest = manifest.replace('%PUBLISHER%', escape(publisher, {'"': '&quot;'}))

    files = [('AppxManifest.xml', manifest.encode('utf-8'))]
    for name in sorted(os.listdir(args.assets)):
        with open(os.path.join(args.assets, name), 'rb') as f:
            files.append(('Assets/' + name, f.read()))

    os.makedirs(args.work, exist_ok=True)
    unsigned = os.path.join(args.work, 'unsigned.msix')
    with open(unsigned, 'wb') as f:
        f.write(pack(files))
    # What the tests check the package against: its manifest and the certificates that
    # verify its signature.
    with open(os.path.join(args.work, 'AppxManifest.xml'), 'wb') as f:
        f.write(files[0][1])
    with open(os.path.join(args.work, 'signing-chain.pem'), 'wb') as f:
        f.write(chain_pem)
    signed = args.out + '.new'
    if os.path.exists(signed):
        os.remove(signed)
    run([args.osslsigncode, 'sign'] + signer + ['-in', unsigned, '-out', signed],
        input=signer_input)
    os.replace(signed, args.out)


if __name__ == '__main__':
    main()
