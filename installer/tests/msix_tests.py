#!/usr/bin/env python3
"""The Windows 11 menu package as Windows reads it: a zip whose block map describes every
payload entry exactly, whose content types cover every part, whose manifest declares the
extension's class for files and folders, signed by the manifest's publisher.

    msix_tests.py --msix dist/Vesmo.msix --work build/installer/msix --version 1.0.0.0
                  [--osslsigncode PATH]
"""
import argparse
import base64
import hashlib
import os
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


def verify(path):
    return subprocess.run([ARGS.osslsigncode, 'verify', '-in', path, '-CAfile',
                           os.path.join(ARGS.work, 'signing-chain.pem')],
                          capture_output=True, text=True)


def windows_name(openssl_name):
    """'/C=JP/O=Marrowby/CN=x' as Windows writes a subject: 'CN=x, O=Marrowby, C=JP'."""
    keys = {'ST': 'S', 'emailAddress': 'E'}
    parts = []
    for part in reversed(openssl_name.strip('/').split('/')):
        key, _, value = part.partition('=')
        if any(c in value for c in ',+="<>#;') or value != value.strip():
            value = '"' + value.replace('"', '""') + '"'
        parts.append(keys.get(key, key) + '=' + value)
    return ', '.join(parts)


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
        self.assertEqual('x64', identity.get('ProcessorArchitecture'))
        properties = m.find(FOUNDATION + 'Properties')
        self.assertEqual('true', properties.find(UAP10 + 'AllowExternalContent').text)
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
        publisher = self.manifest.find(FOUNDATION + 'Identity').get('Publisher')
        self.assertEqual(windows_name(subjects[0]), publisher)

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


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--msix', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--version', required=True)
    parser.add_argument('--osslsigncode', default=shutil.which('osslsigncode'))
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
