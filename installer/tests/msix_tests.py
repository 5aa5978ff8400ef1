#!/usr/bin/env python3
"""The Windows 11 menu package as Windows reads it: a zip whose block map describes every
payload entry exactly, whose content types cover every part, whose manifest declares the
extension's class for files and folders, signed by the manifest's publisher; and the packing
script signing with the certificates real publishers have, on a file or on a token.

    msix_tests.py --msix dist/Vesmo.msix --work build/installer/msix --version 1.0.0.0
                  --make-msix installer/msix/make_msix.py --assets installer/msix/Assets
                  [--osslsigncode PATH] [--openssl PATH]
"""
import argparse
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

ARGS = None
FOOTPRINT = {'AppxBlockMap.xml', '[Content_Types].xml', 'AppxSignature.p7x'}
BLOCKMAP = '{http://schemas.microsoft.com/appx/2010/blockmap}'
TYPES = '{http://schemas.openxmlformats.org/package/2006/content-types}'
FOUNDATION = '{http://schemas.microsoft.com/appx/manifest/foundation/windows10}'
UAP = '{http://schemas.microsoft.com/appx/manifest/uap/windows10}'
UAP10 = '{http://schemas.microsoft.com/appx/manifest/uap/windows10/10}'
DESKTOP4 = '{http://schemas.microsoft.com/appx/manifest/desktop/windows10/4}'
DESKTOP5 = '{http://schemas.microsoft.com/appx/manifest/desktop/windows10/5}'
COM = '{http://schemas.microsoft.com/appx/manifest/com/windows10}'
RESCAP = '{http://schemas.microsoft.com/appx/manifest/foundation/windows10/restrictedcapabilities}'
DESKTOP6 = '{http://schemas.microsoft.com/appx/manifest/desktop/windows10/6}'
SOFTHSM_MODULES = ['/usr/lib/softhsm/libsofthsm2.so',
                   '/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so']


def verify(path):
    return subprocess.run([ARGS.osslsigncode, 'verify', '-in', path, '-CAfile',
                           os.path.join(ARGS.work, 'signing-chain.pem')],
                          capture_output=True, text=True)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.msix, 'rb') as f:
            cls.raw = f.read()
        cls.zip = zipfile.ZipFile(ARGS.msix)
        cls.entries = cls.zip.infolist()
        cls.manifest = ElementTree.fromstring(cls.zip.read('AppxManifest.xml'))

    def test_is_a_sound_zip_of_the_payload_and_the_footprint(self):
        self.assertIsNone(self.zip.testzip())
        names = [entry.filename for entry in self.entries]
        self.assertEqual(len(names), len(set(names)))
        self.assertEqual(FOOTPRINT | {'AppxManifest.xml', 'Assets/StoreLogo.png',
                                      'Assets/Square44x44Logo.png', 'Assets/Square150x150Logo.png'},
                         set(names))
        self.assertEqual('AppxSignature.p7x', names[-1], 'signed last')

    def test_block_map_describes_every_payload_entry_exactly(self):
        blockmap = ElementTree.fromstring(self.zip.read('AppxBlockMap.xml'))
        self.assertEqual(BLOCKMAP + 'BlockMap', blockmap.tag)
        self.assertEqual('http://www.w3.org/2001/04/xmlenc#sha256', blockmap.get('HashMethod'))
        files = blockmap.findall(BLOCKMAP + 'File')
        payload = [entry for entry in self.entries if entry.filename not in FOOTPRINT]
        self.assertEqual([entry.filename.replace('/', '\\') for entry in payload],
                         [f.get('Name') for f in files], 'the zip order, Windows separators')
        for entry, described in zip(payload, files):
            data = self.zip.read(entry)
            self.assertEqual(str(len(data)), described.get('Size'), entry.filename)
            header = self.raw[entry.header_offset:entry.header_offset + 30]
            self.assertEqual(b'PK\x03\x04', header[:4])
            local_size = 30 + int.from_bytes(header[26:28], 'little') + \
                int.from_bytes(header[28:30], 'little')
            self.assertEqual(str(local_size), described.get('LfhSize'), entry.filename)
            blocks = described.findall(BLOCKMAP + 'Block')
            self.assertEqual((len(data) + 65535) // 65536, len(blocks), entry.filename)
            for index, block in enumerate(blocks):
                chunk = data[index * 65536:(index + 1) * 65536]
                self.assertEqual(base64.b64encode(hashlib.sha256(chunk).digest()).decode(),
                                 block.get('Hash'), '%s block %d' % (entry.filename, index))
                if entry.compress_type == zipfile.ZIP_STORED:
                    self.assertIsNone(block.get('Size'), 'a stored block has no size')

    def test_every_part_has_a_content_type(self):
        types = ElementTree.fromstring(self.zip.read('[Content_Types].xml'))
        defaults = {d.get('Extension').lower(): d.get('ContentType')
                    for d in types.findall(TYPES + 'Default')}
        overrides = {o.get('PartName'): o.get('ContentType')
                     for o in types.findall(TYPES + 'Override')}
        self.assertEqual('application/vnd.ms-appx.manifest+xml', overrides['/AppxManifest.xml'])
        self.assertEqual('application/vnd.ms-appx.blockmap+xml', overrides['/AppxBlockMap.xml'])
        self.assertEqual('application/vnd.ms-appx.signature', overrides['/AppxSignature.p7x'])
        for entry in self.entries:
            if entry.filename == '[Content_Types].xml':
                continue
            extension = entry.filename.rsplit('.', 1)[-1].lower()
            self.assertTrue('/' + entry.filename in overrides or extension in defaults,
                            entry.filename)

    def test_manifest_declares_the_class_for_files_and_folders(self):
        with open(os.path.join(ARGS.work, 'AppxManifest.xml'), 'rb') as f:
            self.assertEqual(f.read(), self.zip.read('AppxManifest.xml'),
                             'the manifest the module tests read is the packed one')
        m = self.manifest
        identity = m.find(FOUNDATION + 'Identity')
        self.assertEqual(ARGS.version, identity.get('Version'))
        version = [int(part) for part in identity.get('Version').split('.')]
        self.assertEqual(4, len(version))
        self.assertGreater(version[0], 0, 'Windows refuses a major version of 0')
        self.assertLessEqual(max(version), 65535)
        self.assertEqual('x64', identity.get('ProcessorArchitecture'))
        properties = m.find(FOUNDATION + 'Properties')
        self.assertEqual('true', properties.find(UAP10 + 'AllowExternalContent').text)
        # The tools it starts write where they do when started from the classic menu.
        capabilities = {c.get('Name') for c in m.findall(FOUNDATION + 'Capabilities/' +
                                                           RESCAP + 'Capability')}
        self.assertEqual({'runFullTrust', 'unvirtualizedResources'}, capabilities)
        for name in ('FileSystemWriteVirtualization', 'RegistryWriteVirtualization'):
            self.assertEqual('disabled', properties.find(DESKTOP6 + name).text, name)
        # Every namespace an element or attribute uses is declared, and may be ignored.
        with open(os.path.join(ARGS.work, 'AppxManifest.xml'), encoding='utf-8') as f:
            text = f.read()
        declared = dict(re.findall(r'xmlns:(\w+)="([^"]+)"', text))
        used = set(re.findall(r'<(\w+):', text)) | set(re.findall(r'\s(\w+):\w+=', text))
        self.assertEqual(set(), used - set(declared) - {'xmlns'})
        ignorable = set(m.get('IgnorableNamespaces').split())
        self.assertEqual(set(declared), ignorable)
        application = m.find(FOUNDATION + 'Applications/' + FOUNDATION + 'Application')
        self.assertEqual('none', application.find(UAP + 'VisualElements').get('AppListEntry'))
        classes = application.findall('.//' + COM + 'SurrogateServer/' + COM + 'Class')
        self.assertEqual(1, len(classes))
        self.assertEqual('Vesmo.x64.dll', classes[0].get('Path'))
        clsid = classes[0].get('Id')
        menus = application.findall('.//' + DESKTOP4 + 'FileExplorerContextMenus/' +
                                    DESKTOP5 + 'ItemType')
        self.assertEqual({'*': clsid, 'Directory': clsid},
                         {t.get('Type'): t.find(DESKTOP5 + 'Verb').get('Clsid') for t in menus})
        # Every logo the manifest names is in the package.
        names = {entry.filename for entry in self.entries}
        visuals = application.find(UAP + 'VisualElements')
        for logo in (properties.find(FOUNDATION + 'Logo').text,
                     visuals.get('Square150x150Logo'), visuals.get('Square44x44Logo')):
            self.assertIn(logo.replace('\\', '/'), names)

    def test_signature_verifies_and_names_the_publisher(self):
        result = verify(ARGS.msix)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn('Signature verification: ok', result.stdout)
        subjects = [line.split(':', 1)[1].strip() for line in result.stdout.splitlines()
                    if line.strip().startswith('Subject:')]
        self.assertTrue(subjects, result.stdout)
        # The test certificate's subject, as Windows writes it.
        self.assertEqual('CN=Vesmo test signing, O=Marrowby, C=JP',
                         self.manifest.find(FOUNDATION + 'Identity').get('Publisher'))

    def test_a_changed_package_does_not_verify(self):
        manifest = next(e for e in self.entries if e.filename == 'AppxManifest.xml')
        start = manifest.header_offset + 30 + len(manifest.filename)
        data = bytearray(self.raw)
        position = data.index(b'Vesmo.x64.dll', start)
        data[position] = ord('W')
        with tempfile.TemporaryDirectory() as folder:
            changed = os.path.join(folder, 'changed.msix')
            with open(changed, 'wb') as f:
                f.write(data)
            self.assertNotEqual(0, verify(changed).returncode)


class Signer:
    """A certificate and key made for a test, in a temporary folder."""

    def __init__(self, folder, name, subject, issuer=None, ca=False):
        self.certificate = os.path.join(folder, name + '.crt')
        self.key = os.path.join(folder, name + '.key')
        command = [ARGS.openssl, 'req', '-utf8', '-newkey', 'rsa:2048', '-nodes', '-sha256',
                   '-days', '30', '-subj', subject, '-keyout', self.key]
        extensions = ['-addext', 'basicConstraints=critical,CA:TRUE',
                      '-addext', 'keyUsage=critical,keyCertSign'] if ca else [
                          '-addext', 'keyUsage=critical,digitalSignature',
                          '-addext', 'extendedKeyUsage=codeSigning']
        if issuer is None:
            openssl(command + ['-x509', '-out', self.certificate] + extensions)
        else:
            request = self.certificate + '.csr'
            openssl(command + ['-out', request])
            extension_file = self.certificate + '.ext'
            with open(extension_file, 'w') as f:
                f.write('keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n')
            openssl([ARGS.openssl, 'x509', '-req', '-in', request, '-CA', issuer.certificate,
                     '-CAkey', issuer.key, '-set_serial', '7', '-days', '30', '-sha256',
                     '-extfile', extension_file, '-out', self.certificate])

    def pfx(self, chain=()):
        path = self.certificate + '.pfx'
        extra = []
        if chain:
            extra = ['-certfile', chain[0].certificate]
        openssl([ARGS.openssl, 'pkcs12', '-export', '-in', self.certificate, '-inkey', self.key,
                 '-passout', 'pass:' + PFX_PASSWORD, '-out', path] + extra)
        return path


PFX_PASSWORD = 'pässwort 1'


def openssl(command):
    result = subprocess.run(command, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr


def make_msix(work, arguments, environment=None):
    """Runs the packing script into work/Vesmo.msix; gives the process's result."""
    env = {k: v for k, v in os.environ.items() if not k.startswith('VESMO_SIGN')}
    env.update(environment or {})
    return subprocess.run([sys.executable, ARGS.make_msix, '--template',
                           os.path.join(ARGS.work, 'AppxManifest.in.xml'), '--assets',
                           ARGS.assets, '--work', work, '--out', os.path.join(work, 'Vesmo.msix'),
                           '--osslsigncode', ARGS.osslsigncode, '--openssl', ARGS.openssl] +
                          arguments, capture_output=True, text=True, env=env, timeout=60)


def publisher_of(package):
    with zipfile.ZipFile(package) as z:
        manifest = ElementTree.fromstring(z.read('AppxManifest.xml'))
    return manifest.find(FOUNDATION + 'Identity').get('Publisher')


def verify_with_root(package, root):
    return subprocess.run([ARGS.osslsigncode, 'verify', '-in', package, '-CAfile', root],
                          capture_output=True, text=True)


class PublisherTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='vesmo-signers-')
        self.addCleanup(shutil.rmtree, self.folder)

    def assertSignedBy(self, work, root, publisher):
        package = os.path.join(work, 'Vesmo.msix')
        self.assertEqual(publisher, publisher_of(package))
        result = verify_with_root(package, root)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn('Signature verification: ok', result.stdout)

    def test_every_kind_of_certificate_gives_the_subject_windows_writes(self):
        ev = ('/1.3.6.1.4.1.311.60.2.1.3=JP/1.3.6.1.4.1.311.60.2.1.1=Minato-ku'
              '/2.5.4.15=Private Organization/serialNumber=0100-01-123456/C=JP/ST=Tokyo'
              '/L=Minato-ku/O=株式会社マロウビー/CN=株式会社マロウビー')
        rows = [
            ('test', '/C=JP/O=Marrowby/CN=Vesmo test signing',
             'CN=Vesmo test signing, O=Marrowby, C=JP', False),
            # Issued by a CA the file carries; values Windows puts in quotes.
            ('organisation', '/C=JP/ST=Tokyo/L=Chiyoda-ku/O=Marrowby, Inc./OU= R&D "Tools"'
             '/emailAddress=sign@marrowby.example/CN=Marrowby; Vesmo',
             'CN="Marrowby; Vesmo", E=sign@marrowby.example, OU=" R&D ""Tools""", '
             'O="Marrowby, Inc.", L=Chiyoda-ku, S=Tokyo, C=JP', True),
            ('EV', ev,
             'CN=株式会社マロウビー, O=株式会社マロウビー, L=Minato-ku, S=Tokyo, C=JP, '
             'SERIALNUMBER=0100-01-123456, OID.2.5.4.15=Private Organization, '
             'OID.1.3.6.1.4.1.311.60.2.1.1=Minato-ku, OID.1.3.6.1.4.1.311.60.2.1.3=JP', False),
        ]
        for name, subject, publisher, issued in rows:
            with self.subTest(name):
                root = Signer(self.folder, name + '-root', '/O=Marrowby/CN=Marrowby Root', ca=True) \
                    if issued else None
                signer = Signer(self.folder, name, subject, root)
                work = os.path.join(self.folder, name)
                result = make_msix(work, ['--pfx', signer.pfx([root] if root else [])],
                                   {'VESMO_SIGN_PASSWORD': PFX_PASSWORD})
                self.assertEqual(0, result.returncode, result.stderr)
                self.assertSignedBy(work, (root or signer).certificate, publisher)

    def test_a_publisher_given_is_taken_and_one_no_manifest_holds_is_refused(self):
        signer = Signer(self.folder, 'signer', '/C=JP/O=Marrowby/CN=Vesmo')
        pfx = signer.pfx()
        given = 'CN=Vesmo, O=Marrowby, C=JP, OID.2.5.4.97=VATJP-1234'
        work = os.path.join(self.folder, 'given')
        result = make_msix(work, ['--pfx', pfx, '--publisher', given],
                           {'VESMO_SIGN_PASSWORD': PFX_PASSWORD})
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(given, publisher_of(os.path.join(work, 'Vesmo.msix')))
        for wrong in ('Marrowby', 'CN=Vesmo,O=Marrowby', 'UID=vesmo', 'CN=a#b'):
            with self.subTest(wrong):
                work = os.path.join(self.folder, 'wrong')
                result = make_msix(work, ['--pfx', pfx, '--publisher', wrong],
                                   {'VESMO_SIGN_PASSWORD': PFX_PASSWORD})
                self.assertNotEqual(0, result.returncode)
                self.assertIn('VESMO_SIGN_PUBLISHER', result.stderr)
                self.assertFalse(os.path.exists(os.path.join(work, 'Vesmo.msix')))


class Pkcs11Test(unittest.TestCase):
    """A key that never leaves its token: SoftHSM holds it, osslsigncode signs through PKCS#11."""

    def setUp(self):
        self.module = next((m for m in SOFTHSM_MODULES if os.path.exists(m)), None)
        if not self.module or not shutil.which('softhsm2-util') or not shutil.which('pkcs11-tool'):
            self.skipTest('SoftHSM or pkcs11-tool missing (scripts/vesmo setup installs them)')
        self.folder = tempfile.mkdtemp(prefix='vesmo-token-')
        self.addCleanup(shutil.rmtree, self.folder)
        os.makedirs(os.path.join(self.folder, 'tokens'))
        self.config = os.path.join(self.folder, 'softhsm2.conf')
        with open(self.config, 'w') as f:
            f.write('directories.tokendir = %s\nobjectstore.backend = file\n'
                    'log.level = ERROR\n' % os.path.join(self.folder, 'tokens'))
        self.env = {'SOFTHSM2_CONF': self.config}
        self.signer = Signer(self.folder, 'signer',
                             '/2.5.4.15=Private Organization/serialNumber=42/C=JP/O=Marrowby'
                             '/CN=Marrowby')
        key = self.signer.key + '.p8'
        openssl([ARGS.openssl, 'pkcs8', '-topk8', '-nocrypt', '-in', self.signer.key, '-out', key])
        der = self.signer.certificate + '.der'
        openssl([ARGS.openssl, 'x509', '-in', self.signer.certificate, '-outform', 'DER',
                 '-out', der])
        for command in (
                ['softhsm2-util', '--init-token', '--free', '--label', 'vesmo', '--pin', '1234',
                 '--so-pin', '98765432'],
                ['softhsm2-util', '--import', key, '--token', 'vesmo', '--label', 'signer',
                 '--id', '01', '--pin', '1234'],
                ['pkcs11-tool', '--module', self.module, '--token-label', 'vesmo', '--login',
                 '--pin', '1234', '--write-object', der, '--type', 'cert', '--id', '01',
                 '--label', 'signer']):
            result = subprocess.run(command, capture_output=True, text=True,
                                    env=dict(os.environ, **self.env))
            self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        os.remove(self.signer.key)  # from here on the key is on the token alone

    def test_a_key_on_a_token_signs_with_its_certificate_on_the_token_or_in_a_file(self):
        key = 'pkcs11:token=vesmo;object=signer;type=private'
        for name, certificate in (('file', self.signer.certificate),
                                  ('token', 'pkcs11:token=vesmo;object=signer;type=cert')):
            with self.subTest(name):
                work = os.path.join(self.folder, name)
                result = make_msix(work, ['--pkcs11-module', self.module, '--pkcs11-cert',
                                          certificate, '--key', key],
                                   dict(self.env, VESMO_SIGN_PASSWORD='1234'))
                self.assertEqual(0, result.returncode, result.stderr)
                package = os.path.join(work, 'Vesmo.msix')
                self.assertEqual('CN=Marrowby, O=Marrowby, C=JP, SERIALNUMBER=42, '
                                 'OID.2.5.4.15=Private Organization', publisher_of(package))
                verified = verify_with_root(package, self.signer.certificate)
                self.assertEqual(0, verified.returncode, verified.stdout + verified.stderr)

        # A wrong PIN, or none, fails the build at once, with the token's answer.
        for name, pin in (('wrong PIN', {'VESMO_SIGN_PASSWORD': '4321'}), ('no PIN', {})):
            with self.subTest(name):
                work = os.path.join(self.folder, name)
                result = make_msix(work, ['--pkcs11-module', self.module, '--pkcs11-cert',
                                          self.signer.certificate, '--key', key],
                                   dict(self.env, **pin))
                self.assertNotEqual(0, result.returncode)
                self.assertIn('osslsigncode failed', result.stderr)
                self.assertFalse(os.path.exists(os.path.join(work, 'Vesmo.msix')))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--msix', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--version', required=True)
    parser.add_argument('--make-msix', required=True)
    parser.add_argument('--assets', required=True)
    parser.add_argument('--osslsigncode', default=shutil.which('osslsigncode'))
    parser.add_argument('--openssl', default=shutil.which('openssl'))
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
