local n = 0
for i = 1, 300000 do
    local line = string.format('%06d', i % 100000) .. ';' .. string.format('%10.2f', (i % 5000) / 4) .. ';part' ..
        tostring(i % 97) .. ';'
    local p = string.find(line, ';', 1, true)
    local rest = string.sub(line, p + 1, 60)
    local q = string.find(rest, ';', 1, true)
    n = n + tonumber(string.sub(line, 1, p - 1)) + math.floor(tonumber(string.sub(rest, 1, q - 1)) * 4 + 0.5)
    n = n + string.find(line, 'part[0-9]*;')
end
print(n)
