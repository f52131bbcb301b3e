local s, i = 0, 0
while i < 3000000 and not (s < 0) do
    i = i + 1
    if not (i % 7 == 0 or i % 11 == 0) then
        local j = 0
        repeat
            j = j + 1
            s = s + j
        until j >= 3 or (s % 13 == 0 and j > 1)
        if s > 900000000 then break end
    end
end
print(s)
