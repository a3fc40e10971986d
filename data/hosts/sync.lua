-- sync.lua: the driver's side of SYNC.SS, which negotiates synchronous transfers.
--
-- The target's SDTR answer says the period (in 4 ns units) and the offset it takes.
-- SXFER holds the offset in its low four bits (0: asynchronous) and the transfer
-- period in bits 6-4, counted in clock cycles of 25 ns above the shortest, 4 cycles.

local CLOCK_NS, SHORTEST = 25, 4
local agreed = {}   -- per target: the SXFER value

local function sxfer_for(period, offset)
  if offset == 0 then return 0 end
  local cycles = (period * 4 + CLOCK_NS - 1) // CLOCK_NS
  local tp = math.min(math.max(cycles - SHORTEST, 0), 7)
  return tp << 4 | math.min(offset, 8)
end

-- The selected target's ID: SDID holds its bit.
local function target()
  local bits = reg.read("SDID")
  for id = 0, 7 do
    if bits & (1 << id) ~= 0 then return id end
  end
end

function on_stop(stop)
  if stop.vector == 0xff02 then
    local at = script.address("answer")
    local length, code, period, offset = mem.read8(at), mem.read8(at + 1), mem.read8(at + 2), mem.read8(at + 3)
    if length ~= 3 or code ~= 1 then return finish(false, "the answer is no SDTR") end
    local id = target()
    agreed[id] = sxfer_for(period, offset)
    log(string.format("target %d: period %d, offset %d: SXFER 0x%02x", id, period, offset, agreed[id]))
    reg.write("SXFER", agreed[id])
    resume_here()
  elseif stop.vector == 0xff03 then
    agreed[target()] = 0
    reg.write("SXFER", 0)
    resume_here()
  elseif stop.vector == 0xff00 then
    finish(agreed[0] == 0x08 and agreed[1] == 0, "both blocks read")
  else
    finish(false, string.format("stop %d not expected: %s", stop.number, table.concat(stop.causes, ", ")))
  end
end
