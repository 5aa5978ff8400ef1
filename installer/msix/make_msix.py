#!/usr/bin/env python3
"""Packs and signs Vesmo's Windows 11 menu package (a sparse MSIX: the manifest and its logos).

    make_msix.py --template AppxManifest.xml --assets DIR --work DIR --out Vesmo.msix
                 [--pfx FILE | --pkcs11-module LIB --pkcs11-cert CERT --key URI]
                 [--publisher TEXT] [--osslsigncode PATH] [--openssl PATH]

The package is a zip of the payload files (stored uncompressed), AppxBlockMap.xml
(the SHA-256 of every 64 KiB block of each payload file) and [Content_Types].xml (both deflated); osslsigncode
then adds AppxSignature.p7x. The manifest's Publisher is the signing certificate's subject as
Windows writes it, or --publisher where given.

Signing, one of:
- --pfx: that PKCS#12 file, its password read from the environment variable VESMO_SIGN_PASSWORD
  (handed to osslsigncode on a pipe, never on a command line or in a file);
- --pkcs11-module, --pkcs11-cert, --key: a key that never leaves its token or signing service,
  through that PKCS#11 module; the key a "pkcs11:" URI, the certificate a "pkcs11:" URI of the
  certificate on the token or a file of certificates (PEM or DER, the signer's first, then its
  chain). The token's PIN, where the URI does not carry it, from VESMO_SIGN_PASSWORD, on a pipe;
- neither: a self-signed test certificate kept in the work folder (made on first use), which no
  Windows trusts by itself.
A time stamp comes from VESMO_SIGN_TIMESTAMP_URL when set.
"""
import argparse
import base64
import hashlib
import io
import os
import re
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

# The attribute types of a certificate's subject that Windows writes by name, as a manifest's
# Publisher may name them; every other type (an EV certificate's jurisdiction and business
# category among them) is written as OID.<dotted number>.
WINDOWS_NAMES = {
    '2.5.4.3': 'CN', '2.5.4.7': 'L', '2.5.4.10': 'O', '2.5.4.11': 'OU',
    '1.2.840.113549.1.9.1': 'E', '2.5.4.6': 'C', '2.5.4.8': 'S', '2.5.4.9': 'STREET',
    '2.5.4.12': 'T', '2.5.4.42': 'G', '2.5.4.43': 'I', '2.5.4.4': 'SN',
    '0.9.2342.19200300.100.1.25': 'DC', '2.5.4.5': 'SERIALNUMBER', '2.5.4.13': 'Description',
    '2.5.4.17': 'PostalCode', '2.5.4.18': 'POBox', '2.5.4.20': 'Phone', '2.5.4.24': 'X21Address',
    '2.5.4.46': 'dnQualifier'}
# What the manifest's schema accepts as a Publisher: attributes of those names or OID form,
# each value plain or in quotes, joined by ", ".
_ATTRIBUTE = (r'(?:%s|OID\.(?:0|[1-9][0-9]*)(?:\.(?:0|[1-9][0-9]*))+)=(?:[^,+="<>#;]+|".*")'
              % '|'.join(WINDOWS_NAMES.values()))
PUBLISHER_PATTERN = re.compile(r'%s(?:, %s)*' % (_ATTRIBUTE, _ATTRIBUTE), re.S)
# DER string types, by tag, and how their bytes decode.
STRING_CODECS = {12: 'utf-8', 19: 'ascii', 22: 'ascii', 26: 'ascii', 18: 'ascii',
                 20: 'latin-1', 30: 'utf-16-be', 28: 'utf-32-be'}


def fail(text):
    print('make_msix: ' + text, file=sys.stderr)
    sys.exit(1)


def run(command, input=None):
    # Without an input nothing can be typed in: a tool that would ask for a PIN fails instead.
    result = subprocess.run(command, capture_output=True, input=input,
                            stdin=None if input is not None else subprocess.DEVNULL)
    if result.returncode != 0:
        # Tools' own messages name files and steps, never a password: it goes on a pipe.
        fail('%s failed:\n%s%s' % (os.path.basename(command[0]),
                                   result.stdout.decode(errors='replace'),
                                   result.stderr.decode(errors='replace')))
    return result.stdout


def der_items(data, start=0, end=None):
    """The DER elements from start to end, each as (tag, start, content start, end)."""
    end = len(data) if end is None else end
    items = []
    while start < end:
        tag, length = data[start], data[start + 1]
        at = start + 2
        if length & 0x80:
            count = length & 0x7F
            length = int.from_bytes(data[at:at + count], 'big')
            at += count
        if at + length > end:
            fail('a certificate or signature is cut short')
        items.append((tag, start, at, at + length))
        start = at + length
    return items


def der_children(data, item):
    return der_items(data, item[2], item[3])


def der_whole(data, item):
    return data[item[1]:item[3]]


def der_oid(data):
    top = min(data[0] // 40, 2)
    numbers = [top, data[0] - 40 * top]
    value = 0
    for byte in data[1:]:
        value = value << 7 | byte & 0x7F
        if not byte & 0x80:
            numbers.append(value)
            value = 0
    return '.'.join(map(str, numbers))


def certificate_fields(der):
    """The DER of a certificate's issuer, serial number and subject."""
    tbs = der_children(der, der_children(der, der_items(der)[0])[0])
    if tbs[0][0] == 0xA0:  # the version, when not the first
        tbs = tbs[1:]
    return der_whole(der, tbs[2]), der_whole(der, tbs[0]), der_whole(der, tbs[4])


def windows_name(name_der):
    """A subject as Windows writes it (and a manifest's Publisher must be): most specific part
    first, 'CN=a, O=b, C=c', known types by name, others as OID.<number>, values that need it
    in quotes with their quotes doubled."""
    parts = []
    for rdn in der_children(name_der, der_items(name_der)[0]):
        values = []
        for attribute in der_children(name_der, rdn):
            oid, value = der_children(name_der, attribute)[:2]
            oid = der_oid(name_der[oid[2]:oid[3]])
            if value[0] not in STRING_CODECS:
                fail('the certificate\'s subject holds a value that is no text (%s): give the '
                     'Publisher in VESMO_SIGN_PUBLISHER' % oid)
            text = name_der[value[2]:value[3]].decode(STRING_CODECS[value[0]])
            if not text or any(c in text for c in ',+="<>#;\r\n') or text != text.strip():
                text = '"' + text.replace('"', '""') + '"'
            values.append(WINDOWS_NAMES.get(oid, 'OID.' + oid) + '=' + text)
        parts.append(' + '.join(values))
    if not parts:
        fail('the signing certificate has no subject')
    return ', '.join(reversed(parts))


def certificates_in(data):
    """The DER of every certificate of a PEM text (or of one DER certificate), in order."""
    if b'-----BEGIN' not in data:
        return [data]
    return [base64.b64decode(b''.join(block.split(b'-----')[0].split()))
            for block in data.split(b'-----BEGIN CERTIFICATE-----')[1:]]


def pem(certificates):
    return b''.join(b'-----BEGIN CERTIFICATE-----\n' + base64.encodebytes(der) +
                    b'-----END CERTIFICATE-----\n' for der in certificates)


def signature_certificates(package):
    """The signer's certificate and every certificate the package's signature carries (DER)."""
    with zipfile.ZipFile(package) as z:
        p7x = z.read('AppxSignature.p7x')
    if p7x[:4] != b'PKCX':
        fail('%s has no package signature' % package)
    data = p7x[4:]
    content = der_children(data, der_items(data)[0])[1]  # ContentInfo's [0]
    certificates, signer = [], None
    for item in der_children(data, der_children(data, content)[0]):  # SignedData
        if item[0] == 0xA0:
            certificates = [der_whole(data, c) for c in der_children(data, item)]
        elif item[0] == 0x31:
            signer = der_children(data, der_children(data, item)[0])[1]  # issuer and serial
    if signer:
        issuer, serial = der_children(data, signer)[:2]
        wanted = (der_whole(data, issuer), der_whole(data, serial))
        for certificate in certificates:
            if certificate_fields(certificate)[:2] == wanted:
                return certificate, certificates
    fail('the signature of %s does not carry its signer\'s certificate' % package)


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


def package_files(template, publisher, assets):
    """The payload: the manifest naming the publisher, then the logos."""
    manifest = template.replace('%PUBLISHER%', escape(publisher, {'"': '&quot;'}))
    files = [('AppxManifest.xml', manifest.encode('utf-8'))]
    for name in sorted(os.listdir(assets)):
        with open(os.path.join(assets, name), 'rb') as f:
            files.append(('Assets/' + name, f.read()))
    return files


def sign(osslsigncode, signer, signer_input, files, work, out):
    unsigned = os.path.join(work, 'unsigned.msix')
    with open(unsigned, 'wb') as f:
        f.write(pack(files))
    signed = out + '.new'
    if os.path.exists(signed):
        os.remove(signed)
    run([osslsigncode, 'sign'] + signer + ['-in', unsigned, '-out', signed], input=signer_input)
    os.replace(signed, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--template', required=True)
    parser.add_argument('--assets', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--pfx')
    parser.add_argument('--pkcs11-module')
    parser.add_argument('--pkcs11-cert')
    parser.add_argument('--key')
    parser.add_argument('--publisher')
    parser.add_argument('--osslsigncode', default='osslsigncode')
    parser.add_argument('--openssl', default='openssl')
    args = parser.parse_args()

    pkcs11 = [args.pkcs11_module, args.pkcs11_cert, args.key]
    chain = None  # the signer's certificate first, when known before signing
    signer_input = None
    password = os.environ.get(PASSWORD_VARIABLE)
    if args.pfx:
        if any(pkcs11):
            fail('sign with a PKCS#12 file or through PKCS#11, not both')
        if password is None:
            fail('%s is set, %s is not' % ('--pfx', PASSWORD_VARIABLE))
        chain = certificates_in(pfx_certificates(args.openssl, args.pfx, password, '-clcerts'))
        if not chain:
            fail('%s holds no certificate' % args.pfx)
        signer = ['-pkcs12', args.pfx, '-readpass', '-']
        signer_input = password.encode('utf-8')
    elif any(pkcs11):
        if not all(pkcs11):
            fail('PKCS#11 signing needs the module, the certificate and the key')
        if not args.key.startswith('pkcs11:'):
            fail('the key must be a pkcs11: URI, not %s' % args.key)
        signer = ['-pkcs11module', args.pkcs11_module, '-key', args.key]
        if args.pkcs11_cert.startswith('pkcs11:'):
            signer += ['-pkcs11cert', args.pkcs11_cert]
        else:
            with open(args.pkcs11_cert, 'rb') as f:
                chain = certificates_in(f.read())
            signer += ['-certs', args.pkcs11_cert]
        if password is not None:  # the PIN; else the URI or the module has it
            signer += ['-readpass', '-']
            signer_input = password.encode('utf-8')
    else:
        certificate, key = test_certificate(args.openssl, args.work)
        with open(certificate, 'rb') as f:
            chain = certificates_in(f.read())
        signer = ['-certs', certificate, '-key', key]

    with open(args.template, encoding='utf-8') as f:
        template = f.read()
    if template.count('%PUBLISHER%') != 1:
        fail('the manifest template must hold one %PUBLISHER%')
    os.makedirs(args.work, exist_ok=True)
    if chain is None and not args.publisher:
        # The certificate stays on the token: a first signature shows which one signs.
        probe = os.path.join(args.work, 'probe.msix')
        sign(args.osslsigncode, signer, signer_input,
             package_files(template, 'CN=Vesmo', args.assets), args.work, probe)
        chain = [signature_certificates(probe)[0]]
    publisher = args.publisher or windows_name(certificate_fields(chain[0])[2])
    if not PUBLISHER_PATTERN.fullmatch(publisher):
        fail('a manifest cannot name the publisher %r: give one in VESMO_SIGN_PUBLISHER' %
             publisher)

    files = package_files(template, publisher, args.assets)
    timestamp = os.environ.get(TIMESTAMP_VARIABLE)
    sign(args.osslsigncode, signer + (['-ts', timestamp] if timestamp else []), signer_input,
         files, args.work, args.out + '.signed')
    signed_by, carried = signature_certificates(args.out + '.signed')
    signed_by = windows_name(certificate_fields(signed_by)[2])
    if not args.publisher and signed_by != publisher:
        fail('signed by %s, not by the manifest\'s publisher %s' % (signed_by, publisher))
    # What the tests check the package against: its manifest and the certificates that
    # verify its signature.
    with open(os.path.join(args.work, 'AppxManifest.xml'), 'wb') as f:
        f.write(files[0][1])
    with open(os.path.join(args.work, 'signing-chain.pem'), 'wb') as f:
        f.write(pem(carried))
    os.replace(args.out + '.signed', args.out)


if __name__ == '__main__':
    main()
