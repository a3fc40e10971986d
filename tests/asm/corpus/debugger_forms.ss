; Saved by an editor that writes a byte order mark and CR LF line ends.
; The debugger's own forms beside the dialect's: definitions, a TABLE, names that
; spell words (status, select, reselect, cmd).
ABSOLUTE copy = 0x40000
identify = {0x80}
tur = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}
status = {0xFF}
TABLE t
sel = ID{0x00, 0x01, 0x00, 0x00}, \
cmd = 6{0x00}
select:
    MOVE 0x00 TO SRTCHA0              ; SRTCHA = 0x00030000, the table area
    MOVE 0x00 TO SRTCHA1
    MOVE 0x03 TO SRTCHA2
    MOVE 0x00 TO SRTCHA3
    SELECT ATN FROM sel, REL(reselect)
    MOVE 1, identify, WHEN MSG_OUT
    MOVE FROM cmd, WHEN CMD
    MOVE 1, status, WHEN STATUS
    MOVE MEMORY 1, status, copy
    INT 1
reselect:
    INT 3
