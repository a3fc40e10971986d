; RETRY.SS: a READ of one block from the disk at ID 0, which disconnects after the
; command and then does not come back in time. The host program retry.lua keeps a
; watchdog: when no reselection comes, it resets the bus and retries the command
; without allowing a disconnect (run with retry.toml).

identify = {0xC0}                      ; IDENTIFY, LUN 0; the host clears the disconnect bit to retry
read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00}
block = 512{0x00}
scsi_status = {0xFF}
msg_byte = {0xFF}

start:
SELECT ATN 0, bad
MOVE 1, identify, WHEN MSG_OUT
MOVE 10, read_cdb, WHEN CMD
JUMP take_data, WHEN DATA_IN           ; no disconnect: the data come at once
MOVE 1, msg_byte, WHEN MSG_IN
JUMP bad, IF NOT 0x04
CLEAR ACK
WAIT DISCONNECT
INT 0xff01                             ; disconnected: the host waits for the reselection
reselected:
MOVE 1, msg_byte, WHEN MSG_IN          ; the target's IDENTIFY
CLEAR ACK
take_data:
MOVE 512, block, WHEN DATA_IN
MOVE 1, scsi_status, WHEN STATUS
JUMP bad, IF NOT 0x00
MOVE 1, msg_byte, WHEN MSG_IN
CLEAR ACK
WAIT DISCONNECT
INT 0xff00                             ; the block is in
bad:
INT 0xbad0
