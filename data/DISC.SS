; DISC.LIS: READ(10) of 8 blocks from a disk that disconnects, as the disk at
; ID 0 of bus-example.toml does (disconnect = "both", disconnect_blocks = 4):
;
;     zintu-run DISC.LIS --bus bus-example.toml
;
; That disk disconnects after the command and after every 4 blocks. It sends
; SAVE DATA POINTERS (only when data has moved since the last save), then
; DISCONNECT; on its reselection IDENTIFY, then RESTORE POINTERS when it is
; set up so. Each data move here is one connection's worth (4 blocks): a move
; that spanned a disconnect would end in a phase-mismatch stop.
;
; Vectors: 0xff00 done, both halves read GOOD; 0xff01 the disk has gone (the
; host rule of bus-example.toml sets SXFER and resumes at wait_reselect; in
; the debugger R goes on there); 0xff02 a status other than GOOD; 0xff03 a
; message not expected; 0xff04 reselected in place of selecting; 0xff05 SIGP.
;
; expect: int 0xff00

identify_sdtr = {0xC0, 0x01, 0x03, 0x01, 0x19, 0x08} ; IDENTIFY (LUN 0, may disconnect), SDTR 100 ns, offset 8
read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00} ; READ(10): blocks 0-7
sdtr_answer = {0x00, 0x00, 0x00, 0x00} ; the disk's SDTR: extended, 3, SDTR, period
sdtr_offset = {0x00}                  ; ... and the agreed offset
EXTERN scsi_status = {0xFF}           ; status of the command
message_in = {0xFF}                   ; last message from the disk

; The select entry, then a buffer for each connection's 4 blocks.
TABLE disc_table
disc_select = ID{0x00, 0x01, 0x00, 0x00}, \ ; ID bit of target 0
first_half = 2048{0x00}, \
second_half = 2048{0x00}

start:
MOVE 0x00 TO SRTCHA0                ; SRTCHA = 0x00030000, the
MOVE 0x00 TO SRTCHA1                ; table area's physical address
MOVE 0x03 TO SRTCHA2
MOVE 0x00 TO SRTCHA3
SELECT ATN FROM disc_select, REL(reselected)
MOVE 6, identify_sdtr, WHEN MSG_OUT
MOVE 4, sdtr_answer, WHEN MSG_IN
CLEAR ACK
MOVE 1, sdtr_offset, WHEN MSG_IN    ; SFBR now holds the offset (the move's first byte)
MOVE SFBR TO SXFER                  ; the data phases run at the agreed offset
CLEAR ACK
MOVE 10, read_cdb, WHEN CMD
CALL reconnect, WHEN MSG_IN         ; gone after the command, before any data
MOVE FROM first_half, WHEN DATA_IN  ; blocks 0-3
CALL reconnect, WHEN MSG_IN         ; gone after 4 blocks
MOVE FROM second_half, WHEN DATA_IN ; blocks 4-7
MOVE 1, scsi_status, WHEN STATUS
INT 0xff02, IF NOT 0x00
MOVE 1, message_in, WHEN MSG_IN
INT 0xff03, IF NOT 0x00             ; COMMAND COMPLETE
CLEAR ACK
WAIT DISCONNECT
INT 0xff00

; The disk leaves (SAVE DATA POINTERS when data has moved, DISCONNECT) and
; comes back (IDENTIFY, RESTORE POINTERS when set up so). Each compare is
; against SFBR, the first byte the last move brought in.
reconnect:
MOVE 1, message_in, WHEN MSG_IN
JUMP disconnecting, IF 0x04         ; DISCONNECT
INT 0xff03, IF NOT 0x02             ; SAVE DATA POINTERS
CLEAR ACK
MOVE 1, message_in, WHEN MSG_IN
INT 0xff03, IF NOT 0x04
disconnecting:
CLEAR ACK
WAIT DISCONNECT
INT 0xff01                          ; the disk has gone
wait_reselect:
WAIT RESELECT signalled
MOVE 1, message_in, WHEN MSG_IN
INT 0xff03, IF NOT 0x80             ; IDENTIFY, LUN 0
CLEAR ACK
RETURN, WHEN NOT MSG_IN
MOVE 1, message_in, WHEN MSG_IN
INT 0xff03, IF NOT 0x03             ; RESTORE POINTERS
CLEAR ACK
RETURN
reselected:
INT 0xff04
signalled:
INT 0xff05
