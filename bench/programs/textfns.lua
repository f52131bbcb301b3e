local n = 0
for i = 1, 300000 do
    local t = 'Item ' .. tostring(i % 1000) .. ' of stock'
    local u = string.upper(string.sub(t, 1, 8)):gsub(' +$', '')
    n = n + #u + tonumber(string.sub(t, 6, 7))
    if string.sub(u, 1, 4) == 'ITEM' then
        n = n + #(string.lower(t))
    end
end
print(n)
