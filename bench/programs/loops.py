s = 0
i = 0
while i < 3000000 and not (s < 0):
    i = i + 1
    if i % 7 == 0 or i % 11 == 0:
        continue
    j = 0
    while True:
        j = j + 1
        s = s + j
        if j >= 3 or (s % 13 == 0 and j > 1):
            break
    if s > 900000000:
        break
print(s)
