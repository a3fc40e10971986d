; DEMO.LIS: INQUIRY, then READ(10) of block 0, on the disk at ID 0
;
; Declarations. An ABSOLUTE name is a plain value and takes no memory;
; each definition's bytes follow an address word in the script image.

ABSOLUTE inquiry_copy = 0x00040000    ; the INQUIRY data is copied here

identify_msg = {0x80}                 ; IDENTIFY, LUN 0
inquiry_cdb = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00}
read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x00, 0x01, 0x00} ; READ(10): block 0, 1 block
EXTERN scsi_status = {0xFF}           ; status of the last command
message_in = {0xFF}                   ; last message from the disk

; The table the script reaches through SRTCHA: the select entry, then
; the count and address of each data buffer.
TABLE disk_table
disk_select = ID{0x00, 0x01, 0x00, 0x00}, \ ; ID bit of target 0
inquiry_data = 36{0x00}, \
block_data = 512{0x00}

; Code. Its addresses count from the label start.

start:
MOVE 0x00 TO SRTCHA0                ; SRTCHA = 0x00030000, the
MOVE 0x00 TO SRTCHA1                ; table area's physical address
MOVE 0x03 TO SRTCHA2
MOVE 0x00 TO SRTCHA3
inquiry:
SELECT ATN FROM disk_select, REL(reselected)
MOVE 1, identify_msg, WHEN MSG_OUT
MOVE 6, inquiry_cdb, WHEN CMD
MOVE FROM inquiry_data, WHEN DATA_IN
MOVE 1, scsi_status, WHEN STATUS
JUMP bad_status, IF NOT 0x00
MOVE 1, message_in, WHEN MSG_IN
CLEAR ACK
WAIT DISCONNECT
MOVE MEMORY 36, inquiry_data, inquiry_copy
read_block:
SELECT ATN FROM disk_select, REL(reselected)
MOVE 1, identify_msg, WHEN MSG_OUT
MOVE 10, read_cdb, WHEN CMD
MOVE FROM block_data, WHEN DATA_IN
MOVE 1, scsi_status, WHEN STATUS
JUMP bad_status, IF NOT 0x00
MOVE 1, message_in, WHEN MSG_IN
CLEAR ACK
WAIT DISCONNECT
INT 0x00000001                      ; done: both commands GOOD
bad_status:
INT 0x00000002                      ; a command did not end GOOD
reselected:
INT 0x00000003                      ; reselected: not expected
