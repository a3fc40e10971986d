; SYNC.SS: a READ of one block from each of two disks, each after a synchronous
; transfer request (SDTR). The disk at ID 0 agrees to an offset of 8, the one at ID 1
; answers with offset 0 (asynchronous). The host program sync.lua computes SXFER from
; each answer, as a driver does (run with sync.toml).

sdtr = {0xC0, 0x01, 0x03, 0x01, 0x19, 0x08}   ; IDENTIFY, SDTR: period 25 (100 ns), offset 8
first = {0x00}                         ; the answer's first byte: EXTENDED MESSAGE or REJECT
answer = {0x00, 0x00, 0x00, 0x00}      ; its length, code, period and offset
read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00}
block = 512{0x00}
scsi_status = {0xFF}
msg_byte = {0xFF}

start:
SELECT ATN 0, bad
CALL negotiate
CALL read_block
SELECT ATN 1, bad
CALL negotiate
CALL read_block
INT 0xff00                             ; both blocks are in
negotiate:
MOVE 6, sdtr, WHEN MSG_OUT
MOVE 1, first, WHEN MSG_IN
JUMP rejected, IF 0x07
CLEAR ACK
MOVE 4, answer, WHEN MSG_IN
CLEAR ACK
INT 0xff02                             ; the answer is in: the host sets SXFER
RETURN
rejected:
CLEAR ACK
INT 0xff03                             ; MESSAGE REJECT: the host sets SXFER asynchronous
RETURN
read_block:
MOVE 10, read_cdb, WHEN CMD
MOVE 512, block, WHEN DATA_IN
MOVE 1, scsi_status, WHEN STATUS
JUMP bad, IF NOT 0x00
MOVE 1, msg_byte, WHEN MSG_IN
CLEAR ACK
WAIT DISCONNECT
RETURN
bad:
INT 0xbad0
