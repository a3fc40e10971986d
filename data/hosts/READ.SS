; READ.SS: a driver's READ of 16 blocks from the disk at ID 0, which disconnects after
; the command and after every 4 blocks. The host program read.lua answers the script's
; interrupts as a driver's interrupt handler does (run with read.toml).

identify = {0xC0}                      ; IDENTIFY, LUN 0, disconnects allowed
read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}
scsi_status = {0xFF}
msg_byte = {0xFF}

TABLE t
buffer = 8192{0x00}                    ; count and address: the host keeps them up to date

start:
MOVE 0x00 TO SRTCHA0                   ; SRTCHA = the table area, 0x00030000
MOVE 0x00 TO SRTCHA1
MOVE 0x03 TO SRTCHA2
MOVE 0x00 TO SRTCHA3
SELECT ATN 0, reselected
MOVE 1, identify, WHEN MSG_OUT
MOVE 10, read_cdb, WHEN CMD
phase_loop:
JUMP take_data, WHEN DATA_IN
JUMP take_status, IF STATUS
JUMP take_message, IF MSG_IN
INT 0xbad0                             ; a phase a READ never takes
take_data:
MOVE FROM buffer, WHEN DATA_IN         ; a disconnect here is a phase mismatch
JUMP phase_loop
take_status:
MOVE 1, scsi_status, WHEN STATUS
JUMP phase_loop
take_message:
MOVE 1, msg_byte, WHEN MSG_IN
JUMP complete, IF 0x00
JUMP saved, IF 0x02
JUMP disconnected, IF 0x04
INT 0xbad1                             ; a message this script does not take
saved:
CLEAR ACK                              ; SAVE DATA POINTERS: the host saved them at the mismatch
JUMP phase_loop
disconnected:
CLEAR ACK
WAIT DISCONNECT
INT 0xff01                             ; disconnected: the host waits for the reselection
reselected:
MOVE 1, msg_byte, WHEN MSG_IN          ; the target's IDENTIFY
CLEAR ACK
JUMP phase_loop
complete:
CLEAR ACK
WAIT DISCONNECT
INT 0xff00                             ; the command is complete: the host checks its status
