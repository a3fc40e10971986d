; TWO.SS: READs of 4 blocks from two disks (IDs 0 and 1) that both disconnect after
; the command and reselect in their own time. The host program two.lua keeps one table
; per target (its ID and its data buffer) and points SRTCHA at the table of the target
; being selected or reselecting (run with two.toml).

identify = {0xC0}                      ; IDENTIFY, LUN 0, disconnects allowed
read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}
scsi_status = {0xFF}
msg_byte = {0xFF}

TABLE per_target                       ; the layout of each target's table
target_id = ID{0x00, 0x01, 0x00, 0x00}, \
data = 2048{0x00}

start:
SELECT ATN FROM target_id, REL(lost)
MOVE 1, identify, WHEN MSG_OUT
MOVE 10, read_cdb, WHEN CMD
MOVE 1, msg_byte, WHEN MSG_IN
JUMP bad, IF NOT 0x04
CLEAR ACK
WAIT DISCONNECT
INT 0xff01                             ; issued: the host issues the next or waits
wait_reselect:
WAIT RESELECT bad
lost:
INT 0xff02                             ; reselected (SFBR: the IDs): the host picks the table
reselected:
MOVE 1, msg_byte, WHEN MSG_IN          ; the target's IDENTIFY
CLEAR ACK
MOVE FROM data, WHEN DATA_IN
MOVE 1, scsi_status, WHEN STATUS
JUMP bad, IF NOT 0x00
MOVE 1, msg_byte, WHEN MSG_IN
CLEAR ACK
WAIT DISCONNECT
INT 0xff00                             ; a command complete
bad:
INT 0xbad0
