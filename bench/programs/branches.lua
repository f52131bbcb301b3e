local s = 0
for i = 1, 15000000 do
    if i % 3 == 0 then s = s + 3
    elseif i % 5 == 0 then s = s + 5
    else s = s + 1 end
end
print(s)
