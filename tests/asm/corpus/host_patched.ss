; A script the host patches before it starts it: buffers it supplies, a count it
; sets per command, an ID field it fills, a fragment it builds and calls.
ARCH 2
EXTERNAL host_sense_buffer
EXTERN   host_target_id
EXTERN   host_block_count
ABSOLUTE patched_count   = 0       ; the host writes the real count
ABSOLUTE sense_fragment  = 0x0200  ; the host builds this one
ABSOLUTE int_sense_done  = 0X0200

PROC sense:
    entry request_sense
request_sense:
    SELECT ATN host_target_id, REL(lost)
    MOVE 1, host_sense_buffer, WHEN MSG_OUT
    MOVE 0, host_sense_buffer + 1, WHEN CMD          // count 0: patched per target
    MOVE patched_count, host_sense_buffer + 8, WHEN DATA_IN
    MOVE host_block_count, host_sense_buffer + 64, WHEN DATA_IN
    CALL sense_fragment
    MOVE 1, host_sense_buffer + 4, WHEN STATUS
    MOVE 1, host_sense_buffer + 5, WHEN MSG_IN
    CLEAR ACK
    WAIT DISCONNECT
    INT int_sense_done
    NOP
    NOP

    ENTRY target_reply
target_reply:                     ; the card answering as a target
    SET TARGET
    RESELECT host_target_id, REL(lost)
    MOVE MEMORY 4, host_sense_buffer, host_sense_buffer + 16
    DISCONNECT
    CLEAR TARGET
    INT int_sense_done
lost:
    INT 0X0201, IF NOT 0x00, AND MASK 0xFF
