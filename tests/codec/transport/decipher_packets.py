# Removes the codec's stream protection with outside libraries (Python's cryptography and crcmod):
# the check byte behind byte 0, AES-128-ECB over the whole 16-byte blocks from byte 1 on.
# Argument: KEY,PAIR,PAIR... where a pair is
#   WIRE:PLAIN    two files, one protected packet and the packet it should give; prints
#                 "N CHECK c EQUAL e"
#   @WIRE:OUT     a file of protected packets, each behind its length (2 bytes, high first),
#                 deciphered into OUT in the same form; prints "RECORDS n BADCHECK b"
import sys, crcmod.predefined
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
key = bytes.fromhex(sys.argv[1].split(',')[0])
crc8 = crcmod.predefined.mkCrcFun('crc-8')

def decipher(wire):
    n = len(wire) - 1
    blocks = 16 * (n // 16)
    d = Cipher(algorithms.AES(key), modes.ECB()).decryptor()
    body = d.update(wire[1:1 + blocks]) + d.finalize() + wire[1 + blocks:]
    check, rest = body[0], wire[:1] + body[1:]
    return check == crc8(rest[1:]), rest

for pair in sys.argv[1].split(',')[1:]:
    wire_path, out_path = pair.split(':')
    if wire_path.startswith('@'):
        data = open(wire_path[1:], 'rb').read()
        out, count, bad, i = bytearray(), 0, 0, 0
        while i + 2 <= len(data):
            n = (data[i] << 8) | data[i + 1]
            ok, plain = decipher(data[i + 2:i + 2 + n])
            i += 2 + n
            count += 1
            bad += 0 if ok else 1
            out += bytes([len(plain) >> 8, len(plain) & 255]) + plain
        open(out_path, 'wb').write(out)
        print('RECORDS', count, 'BADCHECK', bad)
    else:
        wire = open(wire_path, 'rb').read()
        plain = open(out_path, 'rb').read()
        ok, rest = decipher(wire)
        print(len(wire) - 1, 'CHECK', int(ok), 'EQUAL', int(rest == plain))
