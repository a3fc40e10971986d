-- two.lua: the driver's side of TWO.SS, two commands outstanding at once.
--
-- Each target gets a table of its own, laid out like the script's TABLE: its ID entry,
-- then the count and address of its own buffer. SRTCHA points at the table of the
-- target being selected; at a reselection the driver takes the reselecting ID from
-- SFBR and points SRTCHA at that target's table. A selection that lost to a
-- reselection is issued again later.

local OWN_ID = 7
local TABLES, BUFFERS = 0x50000, 0x60000
local tables, buffers = {}, {}
local queue = { 0, 1 }    -- targets whose command is still to be issued
local done, issuing = {}, nil

local function issue_next()
  issuing = table.remove(queue, 1)
  reg.write("SRTCHA", tables[issuing])
  resume("start")
end

local function go_on()
  if done[0] and done[1] then
    local filled = mem.read(buffers[0], 2048) == string.rep("\0", 2048) and
                   mem.read(buffers[1], 2048) == string.rep("\0", 2048)
    return finish(filled, "both READs complete")
  end
  if #queue > 0 then return issue_next() end
  resume("wait_reselect")
end

function on_start()
  local layout = script.table_entry("target_id")
  local data = script.table_entry("data") - layout
  for _, id in ipairs({ 0, 1 }) do
    tables[id] = TABLES + 0x100 * id
    buffers[id] = BUFFERS + 0x1000 * id
    mem.write(tables[id], mem.read(layout, 16))
    mem.write32(tables[id], (1 << id) << 16)        -- ID{0x00, bit, 0x00, 0x00}
    mem.write32(tables[id] + data, 2048)
    mem.write32(tables[id] + data + 4, buffers[id])
    mem.write(buffers[id], string.rep("\xEE", 2048)) -- the READ must replace these
  end
  issue_next()
end

function on_stop(stop)
  if stop.vector == 0xff01 then
    issuing = nil
    go_on()
  elseif stop.vector == 0xff02 then
    if issuing ~= nil then table.insert(queue, 1, issuing) end  -- its selection lost
    issuing = nil
    local ids = reg.read("SFBR") & ~(1 << OWN_ID)
    local id
    for k = 0, 7 do
      if ids & (1 << k) ~= 0 then id = k end
    end
    log(string.format("reselected by target %d", id))
    reg.write("SRTCHA", tables[id])
    resume("reselected")
  elseif stop.vector == 0xff00 then
    local id = (reg.read("SRTCHA") - TABLES) // 0x100
    done[id] = true
    log(string.format("target %d: status 0x%02x", id, mem.read8(script.address("scsi_status"))))
    go_on()
  else
    finish(false, string.format("stop %d not expected: %s", stop.number, table.concat(stop.causes, ", ")))
  end
end
